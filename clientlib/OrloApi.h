/*
 * Describes the client library's functions in one table and turns that table into C++
 * declarations. ORLO_FUNCTIONS applies whatever macro it is given to each row, so declarations and
 * other per-function code can be produced from the same rows without a second list. Here the macro
 * given is ORLO_DECLARE_BUILTIN, which passes a row's last column to ORLO_IF_BUILTIN to decide
 * whether the row yields a declaration. The record types named in the rows come in through the
 * include, which must therefore stand before the point where the table is expanded.
 */
#pragma once

// The 50 functions of the client library, in table order.
//
// ORLO_FUNCTIONS(X) calls X(position, name, parameter code, result type,
// (parameters), (arguments), built-in) for every function. The export name
// of a function in the maker's library is "@" + name + "$qqs" + code. The
// last column is 1 for the functions our built-in library implements.

#include "wire/OrloRecords.h"

// The parameter and argument columns carry their own parentheses, so their commas do not split a
// row, and a macro can write a call as the name followed by the argument column. Positions are
// typed by hand, so inserting a row means renumbering those after it. In a code, t1 repeats the
// type of parameter 1: "pct1iii" stands for two char pointers and three ints. Row 1 gives the
// export name "@OrloClient_CloseAll$qqsv". The code is a separate string that the compiler does
// not compare with the parameters, so both must be changed together.
#define ORLO_FUNCTIONS(X)                                                                                              \
    X(0, OrloClient_OpenServer, "pct1iii", int, (char* name, char* address, int port, int bandwidth, int options),     \
      (name, address, port, bandwidth, options), 1)                                                                    \
    X(1, OrloClient_CloseAll, "v", int, (), (), 1)                                                                     \
    X(2, OrloClient_Data, "p11TServerDatapci", int, (TServerData * out, char* password, int handle),                   \
      (out, password, handle), 1)                                                                                      \
    X(3, OrloClient_RepairConnection, "i", int, (int handle), (handle), 1)                                             \
    X(4, OrloClient_State, "p12TSocketStatei", int, (TSocketState * out, int handle), (out, handle), 1)                \
    X(5, OrloClient_WD, "pi", int, (int* counter), (counter), 1)                                                       \
    X(6, OrloClient_OperatorAns, "pcoi", int, (char* text, bool flag, int value), (text, flag, value), 1)              \
    X(7, OrloClient_GetAlarmInfo, "ip13TCamAlarmData", int, (int camera, TCamAlarmData* out), (camera, out), 1)        \
    X(8, OrloClient_SetExternalEvent, "iooii", int, (int camera, bool a, bool b, int c, int d), (camera, a, b, c, d),  \
      1)                                                                                                               \
    X(9, OrloClient_SetExternalEvent_X, "ii", int, (int handle, int value), (handle, value), 1)                        \
    X(10, OrloClient_GetDMCamStatus, "i", int, (int camera), (camera), 1)                                              \
    X(11, OrloClient_SetDMCamStatus, "io", int, (int camera, bool on), (camera, on), 1)                                \
    X(12, OrloClient_SetPointOfInterest, "iii", int, (int camera, int a, int b), (camera, a, b), 1)                    \
    X(13, OrloClient_SetOperator, "iii", int, (int camera, int a, int b), (camera, a, b), 1)                           \
    X(14, OrloClient_Action, "ii", int, (int handle, int value), (handle, value), 1)                                   \
    X(15, OrloClient_SetFastDigitCam, "i", int, (int camera), (camera), 1)                                             \
    X(16, OrloClient_GetRealSerialAJPG, "ipip21TRealCamReqFromServerpuc", int,                                         \
      (int handle, int* count, TRealCamReqFromServer* records, unsigned char* data), (handle, count, records, data),   \
      1)                                                                                                               \
    X(17, OrloClient_GetCamsStatus, "ip14TCamStatusData", int, (int handle, TCamStatusData* out), (handle, out), 1)    \
    X(18, OrloClient_GetCamsStatus, "ip14TCamStatusDatapuc", int,                                                      \
      (int handle, TCamStatusData* out, unsigned char* extra), (handle, out, extra), 1)                                \
    X(19, OrloClient_GetProtocolEvent, "ipc", int, (int handle, char* text), (handle, text), 1)                        \
    X(20, OrloClient_ProtocolItemCount, "i", int, (int handle), (handle), 1)                                           \
    X(21, OrloClient_ProtocolGetStartItem, "i", int, (int handle), (handle), 1)                                        \
    X(22, OrloClient_ProtocolRead, "ipipvi", int, (int handle, int* item, void* buffer, int capacity),                 \
      (handle, item, buffer, capacity), 1)                                                                             \
    X(23, OrloClient_BeginCamSet, "i", int, (int handle), (handle), 1)                                                 \
    X(24, OrloClient_EndCamSet, "i", int, (int handle), (handle), 1)                                                   \
    X(25, OrloClient_GetRunConfig, "ipci", int, (int handle, char* buffer, int capacity), (handle, buffer, capacity),  \
      1)                                                                                                               \
    X(26, OrloClient_ReadConfig, "ipcipvi", int, (int handle, char* name, int nameLength, void* buffer, int capacity), \
      (handle, name, nameLength, buffer, capacity), 1)                                                                 \
    X(27, OrloClient_ReadMask, "ipcipvi", int, (int handle, char* name, int nameLength, void* buffer, int capacity),   \
      (handle, name, nameLength, buffer, capacity), 1)                                                                 \
    X(28, OrloClient_WriteConfig, "ipcipvi", int, (int handle, char* name, int nameLength, void* data, int length),    \
      (handle, name, nameLength, data, length), 1)                                                                     \
    X(29, OrloClient_WriteMask, "ipcipvi", int, (int handle, char* name, int nameLength, void* data, int length),      \
      (handle, name, nameLength, data, length), 1)                                                                     \
    X(30, OrloClient_ReadCamProgram, "ipcipvpi", int,                                                                  \
      (int handle, char* name, int nameLength, void* buffer, int* length), (handle, name, nameLength, buffer, length), \
      1)                                                                                                               \
    X(31, OrloClient_WriteCamProgram, "ipcipvi", int,                                                                  \
      (int handle, char* name, int nameLength, void* data, int length), (handle, name, nameLength, data, length), 1)   \
    X(32, OrloClient_ReadCamCruise, "ipvpi", int, (int camera, void* buffer, int* length), (camera, buffer, length),   \
      1)                                                                                                               \
    X(33, OrloClient_WriteCamCruiseCurrent, "ii", int, (int camera, int value), (camera, value), 1)                    \
    X(34, OrloClient_DeleteConfig, "ipci", int, (int handle, char* name, int nameLength), (handle, name, nameLength),  \
      1)                                                                                                               \
    X(35, OrloClient_WriteCamParamToCurrentConfig, "iipvi", int, (int handle, int camera, void* data, int length),     \
      (handle, camera, data, length), 1)                                                                               \
    X(36, OrloClient_ReadCamCurrentParam, "iipvi", int, (int handle, int camera, void* buffer, int capacity),          \
      (handle, camera, buffer, capacity), 1)                                                                           \
    X(37, OrloClient_ReadCamName, "iipvpi", int, (int handle, int camera, void* buffer, int* length),                  \
      (handle, camera, buffer, length), 1)                                                                             \
    X(38, OrloClient_ReadShedule, "ipvpit2t3t2t3pcit8it8i", int,                                                       \
      (int handle, void* buffer1, int* length1, void* buffer2, int* length2, void* buffer3, int* length3, char* text1, \
       int capacity1, char* text2, int capacity2, char* text3, int capacity3),                                         \
      (handle, buffer1, length1, buffer2, length2, buffer3, length3, text1, capacity1, text2, capacity2, text3,        \
       capacity3),                                                                                                     \
      1)                                                                                                               \
    X(39, OrloClient_WriteShedule, "ipvit2it2ipcit8it8i", int,                                                         \
      (int handle, void* buffer1, int length1, void* buffer2, int length2, void* buffer3, int length3, char* text1,    \
       int length4, char* text2, int length5, char* text3, int length6),                                               \
      (handle, buffer1, length1, buffer2, length2, buffer3, length3, text1, length4, text2, length5, text3, length6),  \
      1)                                                                                                               \
    X(40, OrloClient_Arch_Open, "i", int, (int channel), (channel), 1)                                                 \
    X(41, OrloClient_Arch_Close, "i", int, (int channel), (channel), 1)                                                \
    X(42, OrloClient_Arch_GetInfo, "ipdt2", int, (int channel, double* begin, double* end), (channel, begin, end), 1)  \
    X(43, OrloClient_Arch_GetCurrent, "i", double, (int channel), (channel), 1)                                        \
    X(44, OrloClient_Arch_FindData, "ido", int, (int channel, double time, bool forward), (channel, time, forward), 1) \
    X(45, OrloClient_Arch_ReadNextAJPG, "iipipot3pdpvt3t7t3", int,                                                     \
      (int channel, int step, int* camera, bool* cameraMask, int* value, double* time, void* extra, int* extraLength,  \
       void* data, int* dataLength),                                                                                   \
      (channel, step, camera, cameraMask, value, time, extra, extraLength, data, dataLength), 1)                       \
    X(46, OrloClient_Arch_ReadPrevAJPG, "iipipot3pdpvt3t7t3", int,                                                     \
      (int channel, int step, int* camera, bool* cameraMask, int* value, double* time, void* extra, int* extraLength,  \
       void* data, int* dataLength),                                                                                   \
      (channel, step, camera, cameraMask, value, time, extra, extraLength, data, dataLength), 1)                       \
    X(47, OrloClient_OrloCamTele, "ii17TOrloTeleFunctionpuc", int,                                                     \
      (int handle, int camera, TOrloTeleFunction function, unsigned char* block), (handle, camera, function, block),   \
      1)                                                                                                               \
    X(48, OrloClient_ExtPultSwitchCam, "ii", int, (int handle, int value), (handle, value), 1)                         \
    X(49, OrloClient_AvtoDetect, "pcipiii", int, (char* data, int length, int* values, int count, int camera),         \
      (data, length, values, count, camera), 1)

// Expands its arguments only for the functions the built-in library has.
#define ORLO_IF_BUILTIN_1(...) __VA_ARGS__
// Swallows its arguments, so a row whose last column is 0 leaves no text behind. The semicolon of
// a declaration has to be passed inside the arguments for this to work; written after the macro
// call, it would remain as a stray empty declaration.
#define ORLO_IF_BUILTIN_0(...)
// Picks one of the two macros above by joining the flag to the name: flag 1 gives
// ORLO_IF_BUILTIN_1, which keeps the rest, and flag 0 gives ORLO_IF_BUILTIN_0, which drops it. The
// flag is joined as written, without being expanded first, so a direct call needs a plain 0 or 1;
// true, or the name of a constant, would form the name of a macro that does not exist. From a
// table row the digit has already replaced the parameter when this macro is reached, so the
// joining works.
#define ORLO_IF_BUILTIN(flag, ...) ORLO_IF_BUILTIN_##flag(__VA_ARGS__)

// Positions run from 0 to 49, so the count is the last position plus one, and a valid position is
// at least 0 and below this value. The number is written out rather than derived from the table,
// and nothing in this header compares the two. Adding or removing a row therefore means changing
// it by hand, or an array sized by it would no longer fit the table.
constexpr int kOrloFunctionCount = 50;

// The built-in implementations, in namespace clientlib.
namespace clientlib {
// Builds a declaration from the result type, the name and the parameter column, which brings its
// own parentheses. Row 1 becomes "int OrloClient_CloseAll();" and row 43 becomes "double
// OrloClient_Arch_GetCurrent(int channel);". The position, code and argument columns are accepted
// but not used, because a macro given to the table must take all seven columns. The semicolon sits
// inside the inner call so that it disappears together with a row that is left out.
#define ORLO_DECLARE_BUILTIN(pos, name, code, ret, params, args, builtin) ORLO_IF_BUILTIN(builtin, ret name params;)
// Expands inside the namespace, so the definitions must be in clientlib too. Rows 17 and 18 share
// the name OrloClient_GetCamsStatus and become two overloads, told apart by the extra parameter;
// code that takes the address of that function has to state which type it wants. A definition
// whose parameter types differ from its row compiles as one more overload, and the mismatch shows
// only when a call to the declared function is linked. The helper macro is removed afterwards,
// while ORLO_FUNCTIONS stays defined for files that include this header and expand the table with
// a macro of their own.
ORLO_FUNCTIONS(ORLO_DECLARE_BUILTIN)
#undef ORLO_DECLARE_BUILTIN
} // namespace clientlib
