/*
 * Supplies the base behaviour of records: comparison, naming and tracing work as they are, while
 * copying, transforming and unhandled block directions only trace a message and report failure
 * through null or 0.
 */
#include "CData.h"

#include <cstdio>

#include "Trace.h"

CData::CData() = default;
CData::~CData() = default;

bool CData::operator==(const CData& other) const {
    return m_nIndex == other.m_nIndex && m_strName == other.m_strName;
}

CData* CData::NewDeepCopy() const {
    TraceLine("CData", "NewDeepCopy() Not implemented!");
    return nullptr;
}

int CData::MoveBlock(int DataDir, std::span<uint8_t> buffer, int part) {
    switch (DataDir) {
        case DATADIR_ACK:
            return BlockBuildAck(buffer, part);
        case DATADIR_CHECKACK:
            return BlockCheckAck(buffer);
        default:
            TraceLine("CData", "MoveBlock() Not implemented!");
            return 0;
    }
}

std::string CData::GetText(int n) const {
    char text[24];
    std::snprintf(text, sizeof text, "Inf %d", n);
    return text;
}

// Calls the virtual GetText, so a derived record's own column texts appear in the trace.
int CData::TraceColumns(int n) const {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += GetText(i);
        text += "  ";
    }
    TraceLine("CData", text);
    return 1;
}

int CData::Transform(intptr_t) {
    TraceLine("CData", "Transform() Not implemented!");
    return 0;
}

void CData::SetName(const char* baseName) {
    char suffix[16];
    // Index 10 gives "_0000000A". The index becomes part of the name, which operator== compares,
    // so rename after changing it.
    std::snprintf(suffix, sizeof suffix, "_%08X", static_cast<unsigned>(m_nIndex));
    m_strName = baseName ? baseName : "";
    m_strName += suffix;
}
