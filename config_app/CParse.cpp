#include "CParse.h"

#include <utility>

#include "Trace.h"
#include "UserFile.h"

namespace {
constexpr const char* kTag = "CParse";
constexpr int CLASS_IGNORED = 1;
constexpr int CLASS_TOKEN = 2;
constexpr int CLASS_COLUMN = 3;
constexpr int CLASS_LINE = 5;
constexpr int STATE_EOF = 6;
// Digits, letters, ".+*#", blank and the umlauts of code page 1252.
constexpr const char* kDefaultSet2 =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.+*# \xC4\xDC\xD6\xE4\xFC\xF6\xDF";
const std::string kEmpty;
}  // namespace

CParse::CParse(const char* set2, const char* set3, const char* set4, const char* set5) {
    TraceLine(kTag, "Constructor()");
    m_class.fill(CLASS_IGNORED);
    // Position k in this list gives class k + 2. With the defaults the blank is first a token
    // character, then set 4 makes it a separator, so "Max Muster" yields two tokens.
    const char* sets[] = {set2 ? set2 : kDefaultSet2, set3 ? set3 : "\t", set4 ? set4 : " ,", set5 ? set5 : "\r"};
    for (int k = 0; k < 4; ++k)
        for (const char* p = sets[k]; *p; ++p) m_class[uint8_t(*p)] = uint8_t(k + 2);
}

CParse::CParse(const std::string& path, const char* set2, const char* set3, const char* set4, const char* set5)
    : CParse(set2, set3, set4, set5) {
    // Only a regular file is read, and no more than an import file may hold.
    plat::UserFileOptions options;
    options.maxBytes = MAX_FILE_BYTES;
    m_bOpen = plat::readUserFile(path, &m_bytes, options) == plat::UserFileError::None;
}

CParse::CParse(Bytes bytes, const char* set2, const char* set3, const char* set4, const char* set5)
    : CParse(set2, set3, set4, set5) {
    m_bytes = std::move(bytes.data);
    m_bOpen = true;
}

CParse::~CParse() {
    TraceLine(kTag, "Destructor()");
}

int CParse::GetTokens(int column) const {
    return column >= 0 && column < GetColumns() ? int(m_columns[size_t(column)].size()) : 0;
}

const std::string& CParse::GetToken(int column, int token) const {
    // The returned reference points into the current line and is valid only until the next
    // NextLine.
    if (token < 0 || token >= GetTokens(column)) return kEmpty;
    return m_columns[size_t(column)][size_t(token)];
}

void CParse::FinishRun() {
    if (m_nState == CLASS_TOKEN) {
        if (m_current.size() >= size_t(MAX_TOKS))
            TraceLine(kTag, "NextLine() too much toks!");
        else
            m_current.push_back(m_run);
    }
    m_run.clear();
}

void CParse::CloseColumn() {
    m_columns.push_back(std::move(m_current));
    m_current.clear();
}

int CParse::NextLine() {
    m_columns.clear();
    m_current.clear();
    for (;;) {
        // Text without a final line end arrives with result 0 and is not counted in m_nLines.
        if (m_nPos >= m_bytes.size()) {
            FinishRun();
            m_nState = STATE_EOF;
            CloseColumn();
            return 0;
        }
        const uint8_t c = uint8_t(m_bytes[m_nPos++]);
        const int k = m_class[c];
        // Ignored bytes leave the state alone and do not split a token: by default "12/34" becomes
        // "1234", and the LF after a CR disappears.
        if (k == CLASS_IGNORED) continue;
        if (k != m_nState) {
            FinishRun();
            m_nState = k;
        }
        if (m_run.size() < size_t(MAX_CHARS))
            m_run.push_back(char(c));
        else
            TraceLine(kTag, "NextLine() too much chars!");
        // Checked for each separator byte, not only on a class change, so two TABs in a row
        // produce an empty column.
        if (m_nState == CLASS_COLUMN) {
            if (m_columns.size() < size_t(MAX_COLS))
                CloseColumn();
            else
                TraceLine(kTag, "NextLine() too much cols!");
        } else if (m_nState == CLASS_LINE) {
            CloseColumn();
            ++m_nLines;
            return 1;
        }
    }
}
