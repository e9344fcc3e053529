#include "script/script_table.h"

#include "frame/exports.h"

namespace sonaq {
namespace {

const char kEmpty[] = "";
const char kGroup[] = "MOST streaming";

template <typename Function>
const void* Address(Function function) {
    return reinterpret_cast<const void*>(function);
}

const ScriptFunctionRow scriptFunctionTable[] = {
    {"TXDLL_VERSION", reinterpret_cast<const void*>(1), kEmpty, kEmpty, 0xABCD, "", {}, {}},
    {"SonaqSetFile",
     Address(&SonaqSetFile),
     kGroup,
     "Set file to stream data from",
     1,
     "C",
     {1},
     {"filename"}},
    {"SonaqSetNextFile",
     Address(&SonaqSetNextFile),
     kGroup,
     "Set file to stream data from when the current file has been streamed completely",
     1,
     "C",
     {1},
     {"filename"}},
    {"SonaqSetDefaultPath",
     Address(&SonaqSetDefaultPath),
     kGroup,
     "Set default file directory",
     1,
     "C",
     {1},
     {"path"}},
    {"SonaqSetRepeat", Address(&SonaqSetRepeat), kGroup, "Set repeat mode", 1, "L", {0}, {"mode"}},
    {"SonaqSetVerbose",
     Address(&SonaqSetVerbose),
     kGroup,
     "Set verbose level",
     1,
     "L",
     {0},
     {"level"}},
    {"SonaqSetSampleFreq",
     Address(&SonaqSetSampleFreq),
     kGroup,
     "Set sample frequency",
     1,
     "L",
     {0},
     // The parameter's name as hosts read it from the table, misspelt as they know it: a host
     // or script that names the parameter spells it so, and the table must not change under it.
     {"frequeny"}},
    {},
};

}  // namespace
}  // namespace sonaq

const sonaq::ScriptFunctionRow* toblDllTableAsync = sonaq::scriptFunctionTable;
