// The translation unit that owns the test binaries' precompiled header.
