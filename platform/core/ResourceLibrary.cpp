#include "ResourceLibrary.h"

namespace plat {

namespace {
ResourceLibrary* g_source = nullptr;
}

void setResourceSource(ResourceLibrary* library) {
    g_source = library;
}
ResourceLibrary* resourceSource() {
    return g_source;
}
std::string loadResString(unsigned id) {
    return g_source ? g_source->loadString(id) : std::string();
}

std::string ResourceLibrary::loadString(unsigned id) const {
    auto it = strings_.find(id);
    return it == strings_.end() ? std::string() : it->second;
}

bool ResourceLibrary::hasString(unsigned id) const {
    return strings_.count(id) != 0;
}

void ResourceLibrary::free() {
    strings_.clear();
    root_.clear();
    fileName_.clear();
}

}  // namespace plat
