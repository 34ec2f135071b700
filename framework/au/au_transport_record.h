#pragma once

#include "framework/au/au_abi.h"
#include "framework/core/transport_info.h"

namespace varne::au {

// The host's transport record as the framework's transport: zeros when the record is not valid.
// Every host number is guarded before it becomes an integer (position saturating, NaN 0;
// numerator and denominator held to 0..255), and seconds are 0 for a rate that is not above 0.
TransportInfo transport_from_record(const AuTransport& record, double sample_rate);

}  // namespace varne::au
