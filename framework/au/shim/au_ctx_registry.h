#pragma once

// How the framework side asks whether an instance it holds a context of is still open: the
// component keeps every open instance's context with a token that is never reused.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The context's token; 0 for null or a context of no open instance (beyond 1024 at once).
uint64_t varne_au_v2_ctx_token(const void* context);

// Whether the context belongs to an open instance registered with exactly this token.
bool varne_au_v2_ctx_alive(const void* context, uint64_t token);

#ifdef __cplusplus
}
#endif
