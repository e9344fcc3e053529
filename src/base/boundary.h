// How functions cross the module boundary: one calling convention for every exported entry and
// every interface operation, and plain exported names.
#pragma once

#include <cstdint>

static_assert(sizeof(void*) == 4, "the module is a 32-bit product");

#if defined(_WIN32)
#define SONAQ_CALL __stdcall
// Exports are listed, undecorated, in sonaq.def.
#define SONAQ_EXPORT
#else
#define SONAQ_CALL
#define SONAQ_EXPORT __attribute__((visibility("default")))
#endif
