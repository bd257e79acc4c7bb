// The client library's link handles: non-zero 32-bit values, each naming one
// live CLink_Tavrix of this module. A handle that is not live (never given,
// already closed) finds nothing, so a double close or a stale handle is an
// error the caller can report. Handles are not reused for a long while.
// Any thread may call; the table belongs to the module that links it.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

class CLink_Tavrix;

class LinkHandleTable {
public:
    static LinkHandleTable& Instance();

    // A new handle for the link; 0 only when every value is in use.
    std::uint32_t Add(CLink_Tavrix* link);
    // The live link of the handle, or none.
    CLink_Tavrix* Find(std::uint32_t handle);
    // Removes the handle and returns its link (none when not live): the one
    // caller that gets the link may destroy it.
    CLink_Tavrix* Take(std::uint32_t handle);
    // Removes the handle when it still names this link (a link that ends).
    void Forget(std::uint32_t handle, const CLink_Tavrix* link);

private:
    std::mutex m_lock;
    std::unordered_map<std::uint32_t, CLink_Tavrix*> m_links;
    std::uint32_t m_next = 1;
};
