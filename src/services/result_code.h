#pragma once
// Result codes in the HRESULT manner: a signed 32-bit value, negative means
// failure, zero or positive means success. Callers test only the sign; the
// report channel (services/report.h) turns a code into the user's message.
#include <cstdint>

using ResultCode = std::int32_t;

constexpr ResultCode S_OK = 0x00000000;
constexpr ResultCode RESULT_FILE_NOT_FOUND = 0x00000002;  // positive: passes the sign test
constexpr ResultCode E_FAIL = static_cast<ResultCode>(0x80004005u);
constexpr ResultCode E_UNEXPECTED = static_cast<ResultCode>(0x8000FFFFu);
constexpr ResultCode E_OUTOFMEMORY = static_cast<ResultCode>(0x8007000Eu);
constexpr ResultCode E_INVALIDARG = static_cast<ResultCode>(0x80070057u);

// The display's own codes.
constexpr ResultCode ResultNoPixelFormat = static_cast<ResultCode>(0x887602BCu);
constexpr ResultCode ResultPixelFormatNotSet = static_cast<ResultCode>(0x887602BDu);
constexpr ResultCode ResultContextNotCreated = static_cast<ResultCode>(0x887602BEu);
constexpr ResultCode ResultContextNotCurrent = static_cast<ResultCode>(0x887602BFu);

// Results of a display-mode change, with the values the system gives them.
constexpr ResultCode DISP_CHANGE_SUCCESSFUL = 0;
constexpr ResultCode DISP_CHANGE_RESTART = 1;
constexpr ResultCode DISP_CHANGE_FAILED = -1;
constexpr ResultCode DISP_CHANGE_BADMODE = -2;
constexpr ResultCode DISP_CHANGE_NOTUPDATED = -3;
constexpr ResultCode DISP_CHANGE_BADFLAGS = -4;
constexpr ResultCode DISP_CHANGE_BADPARAM = -5;

inline bool Failed(ResultCode code) { return code < 0; }
inline bool Succeeded(ResultCode code) { return code >= 0; }
