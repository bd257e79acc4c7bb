// A service-manager library for the binding's tests: it lacks _ConnectKavlin
// and _GetCallInfo, and every entry point it has only notes its call in a log
// that DrelmoLacking_Calls gives.
#include <stdint.h>

#include <string>

// C linkage keeps the plain names that a lookup at run time needs, and default visibility exports
// them even in a build that hides symbols.
#define LACKING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// One log for the whole library, created on first use.
std::string& calls() {
    static std::string log;
    return log;
}
// Appends the name and a semicolon, so _Open followed by _Close reads "_Open;_Close;". The 0 it
// returns means success for most entry points.
uint32_t note(const char* name) {
    calls() += name;
    calls() += ';';
    return 0;
}
}  // namespace

// Points into the log itself, so the text must be copied before another entry point or a reset
// changes it.
LACKING_EXPORT const char* DrelmoLacking_Calls() {
    return calls().c_str();
}
LACKING_EXPORT void DrelmoLacking_Reset() {
    calls().clear();
}

LACKING_EXPORT uint32_t _Open(uint32_t, uint32_t* pMsgId, uint32_t, uint32_t) {
    if (pMsgId) *pMsgId = 0xC0DE;
    return note("_Open");
}
LACKING_EXPORT uint32_t _OpenTest() {
    return note("_OpenTest");
}
LACKING_EXPORT uint32_t _Close() {
    return note("_Close");
}
LACKING_EXPORT uint32_t _OpenMulti(uint32_t* pHandle, uint32_t, uint32_t*, uint32_t, uint32_t) {
    // The result of note() is dropped because 0 would mean refused here; handle and result must
    // both be 7.
    note("_OpenMulti");
    if (pHandle) *pHandle = 7;
    return 7;
}
LACKING_EXPORT uint32_t _CloseMulti(uint32_t) {
    return note("_CloseMulti");
}
LACKING_EXPORT uint32_t _Connect(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    return note("_Connect");
}
LACKING_EXPORT uint32_t _Disconnect(uint32_t, uint32_t) {
    return note("_Disconnect");
}
LACKING_EXPORT uint32_t _ConnectResp(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    return note("_ConnectResp");
}
LACKING_EXPORT uint32_t _SendData(uint32_t, const uint8_t*, uint32_t, uint32_t) {
    return note("_SendData");
}
// Reports success but leaves the buffer untouched.
LACKING_EXPORT uint32_t _ReceiveData(uint32_t, uint8_t*, uint32_t, uint32_t) {
    return note("_ReceiveData");
}
LACKING_EXPORT uint32_t _ConfigDlg(uint32_t) {
    return note("_ConfigDlg");
}
// Stores nothing through its pointers, so the caller's variables keep their earlier values.
LACKING_EXPORT uint32_t _GetConnectionInfo(uint32_t, const char**, uint32_t*) {
    return note("_GetConnectionInfo");
}
