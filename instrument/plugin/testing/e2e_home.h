#pragma once

namespace dobrix::testing {

// The test builds of the program and of the plug-in library keep their support folder under the
// home folder named by DOBRIX_E2E_HOME, which the tests that start or open them set: the product
// finds the account's home from its record, never from a variable a test could set. False, and
// nothing changed, when the variable names no absolute folder.
bool use_e2e_home();

}  // namespace dobrix::testing
