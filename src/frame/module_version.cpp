// The module's version, in the file itself, where a user's tools find it without loading the
// module: a what-string, "@(#)" and the version, the old convention for marking a binary. The
// Windows build carries the same version in its version resource too.
#ifndef SONAQ_VERSION
#define SONAQ_VERSION "unknown"
#endif

extern "C" __attribute__((used)) const char sonaqVersionMark[] = "@(#)sonaq " SONAQ_VERSION;
