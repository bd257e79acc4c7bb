#include "LinkHandleTable.h"

LinkHandleTable& LinkHandleTable::Instance() {
    static LinkHandleTable* table = new LinkHandleTable;  // never freed: links may close during exit
    return *table;
}

std::uint32_t LinkHandleTable::Add(CLink_Tavrix* link) {
    std::lock_guard<std::mutex> g(m_lock);
    for (std::uint64_t tries = 0; tries < 0xFFFFFFFFull; ++tries) {
        std::uint32_t h = m_next++;
        if (m_next == 0) m_next = 1;
        if (h != 0 && m_links.emplace(h, link).second) return h;
    }
    return 0;
}

CLink_Tavrix* LinkHandleTable::Find(std::uint32_t handle) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_links.find(handle);
    return it == m_links.end() ? nullptr : it->second;
}

CLink_Tavrix* LinkHandleTable::Take(std::uint32_t handle) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_links.find(handle);
    if (it == m_links.end()) return nullptr;
    CLink_Tavrix* link = it->second;
    m_links.erase(it);
    return link;
}

void LinkHandleTable::Forget(std::uint32_t handle, const CLink_Tavrix* link) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_links.find(handle);
    if (it != m_links.end() && it->second == link) m_links.erase(it);
}
