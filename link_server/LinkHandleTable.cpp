/*
 * Maps numeric handles to links so that one thread can close a link while others use it. m_lock
 * guards the map; the mutex in each entry is held while a call uses that link, and is waited for
 * only after m_lock is released, so a long call does not block the table. An entry's link is
 * cleared only after the entry has left the map, so lookups may read it under m_lock alone.
 */
#include "LinkHandleTable.h"

#include <vector>

LinkHandleTable& LinkHandleTable::Instance() {
    static LinkHandleTable* table = new LinkHandleTable;  // never freed: links may close during exit
    return *table;
}

std::uint32_t LinkHandleTable::Add(CLink_Tavrix* link) {
    auto entry = std::make_shared<Entry>();
    entry->link = link;
    std::lock_guard<std::mutex> g(m_lock);
    // One try per non-zero value: after 0xFFFFFFFF the counter wraps to 0 and restarts at 1, and
    // emplace refuses a handle still in use.
    for (std::uint64_t tries = 0; tries < 0xFFFFFFFFull; ++tries) {
        std::uint32_t h = m_next++;
        if (m_next == 0) m_next = 1;
        if (h != 0 && m_links.emplace(h, entry).second) return h;
    }
    return 0;
}

LinkHandleTable::Hold LinkHandleTable::Use(std::uint32_t handle) {
    Hold hold;
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_links.find(handle);
        if (it == m_links.end()) return hold;
        hold.m_entry = it->second;
    }
    hold.m_lock = std::unique_lock<std::mutex>(hold.m_entry->use);
    hold.m_link = hold.m_entry->link;  // none when taken meanwhile
    return hold;
}

CLink_Tavrix* LinkHandleTable::Find(std::uint32_t handle) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_links.find(handle);
    return it == m_links.end() ? nullptr : it->second->link;
}

CLink_Tavrix* LinkHandleTable::Take(std::uint32_t handle) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_links.find(handle);
        if (it == m_links.end()) return nullptr;
        entry = std::move(it->second);
        m_links.erase(it);
    }
    // The calling thread must not own a Hold on this handle: the mutex is not recursive.
    std::lock_guard<std::mutex> g(entry->use);  // waits for the calls that hold it
    CLink_Tavrix* link = entry->link;
    entry->link = nullptr;
    return link;
}

void LinkHandleTable::Forget(std::uint32_t handle, const CLink_Tavrix* link) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_links.find(handle);
        if (it == m_links.end() || it->second->link != link) return;
        entry = std::move(it->second);
        m_links.erase(it);
    }
    std::lock_guard<std::mutex> g(entry->use);
    entry->link = nullptr;
}

void LinkHandleTable::Publish(std::uint32_t handle) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_links.find(handle);
    if (it != m_links.end()) it->second->published = true;
}

void LinkHandleTable::ForEach(const std::function<void(CLink_Tavrix&)>& fn) {
    // The copy lets fn run without m_lock, so it may add links, but it must not Use or Take the
    // link it was given.
    std::vector<std::shared_ptr<Entry>> entries;
    {
        std::lock_guard<std::mutex> g(m_lock);
        entries.reserve(m_links.size());
        for (auto& [handle, entry] : m_links)
            if (entry->published) entries.push_back(entry);
    }
    for (auto& entry : entries) {
        std::lock_guard<std::mutex> g(entry->use);
        if (entry->link) fn(*entry->link);
    }
}
