// The client library's link handles: non-zero 32-bit values, each naming one
// live CLink_Tavrix of this module. A handle that is not live (never given,
// already closed) finds nothing, so a double close or a stale handle is an
// error the caller can report. Handles are not reused for a long while.
// Any thread may call: a link held through Hold() is not taken away (closed on
// another thread) until the hold ends. The table belongs to the module that
// links it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

class CLink_Tavrix;

class LinkHandleTable {
    struct Entry {
        std::mutex use;
        CLink_Tavrix* link = nullptr;  // none once taken
        bool published = false;        // handed out: the link is open
    };

public:
    static LinkHandleTable& Instance();

    // A link held for the life of this object; empty when the handle is not live.
    class Hold {
    public:
        Hold() = default;
        CLink_Tavrix* get() const { return m_link; }
        CLink_Tavrix* operator->() const { return m_link; }
        explicit operator bool() const { return m_link != nullptr; }

    private:
        friend class LinkHandleTable;
        std::shared_ptr<Entry> m_entry;
        std::unique_lock<std::mutex> m_lock;
        CLink_Tavrix* m_link = nullptr;
    };

    // A new handle for the link; 0 only when every value is in use.
    std::uint32_t Add(CLink_Tavrix* link);
    // The live link of the handle, held against Take.
    Hold Use(std::uint32_t handle);
    // The live link of the handle, or none (not held: for the owner's thread).
    CLink_Tavrix* Find(std::uint32_t handle);
    // Removes the handle and returns its link (none when not live), once no
    // call holds it any more: the one caller that gets the link may destroy it.
    CLink_Tavrix* Take(std::uint32_t handle);
    // Removes the handle when it still names this link (a link that ends).
    void Forget(std::uint32_t handle, const CLink_Tavrix* link);
    // Marks the handle as handed out to the caller, its link open.
    void Publish(std::uint32_t handle);
    // Calls fn for every published link, each held while fn runs.
    void ForEach(const std::function<void(CLink_Tavrix&)>& fn);

private:
    std::mutex m_lock;
    std::unordered_map<std::uint32_t, std::shared_ptr<Entry>> m_links;
    std::uint32_t m_next = 1;
};
