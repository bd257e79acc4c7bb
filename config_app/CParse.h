// Line tokenizer of the phone-book import: reads a text file line by line into
// columns and the tokens of each column. Every byte belongs to one class: 1
// ignored, 2 token character, 3 column separator, 4 token separator, 5 line
// end. Overflows (too many characters, tokens or columns) are traced and never
// stop the reading. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CParse {
public:
    static constexpr int MAX_CHARS = 50;
    static constexpr int MAX_TOKS = 50;
    static constexpr int MAX_COLS = 50;
    static constexpr size_t MAX_FILE_BYTES = 4u << 20;

    // Each set may be null for its default: set 2 digits, letters, ".+*#", the
    // blank and the German umlauts; set 3 TAB; set 4 blank and comma; set 5 CR.
    // Later sets win over earlier ones. Anything but a regular file, and a file
    // over MAX_FILE_BYTES, is not opened (IsOpen false, no lines).
    CParse(const std::string& path, const char* set2, const char* set3, const char* set4, const char* set5);
    ~CParse();
    CParse(const CParse&) = delete;
    CParse& operator=(const CParse&) = delete;

    // Reads from these bytes instead of a file.
    struct Bytes {
        std::string data;
    };
    CParse(Bytes bytes, const char* set2, const char* set3, const char* set4, const char* set5);

    bool IsOpen() const { return m_bOpen; }

    // Reads the next line: 1 when it ended with a line-end byte, 0 at the end of
    // the file (the pending text is still this line's content).
    int NextLine();

    int GetLines() const { return m_nLines; }
    int GetColumns() const { return int(m_columns.size()); }
    int GetTokens(int column) const;
    // The token, or an empty text when the line has no such column or token.
    const std::string& GetToken(int column, int token) const;

private:
    CParse(const char* set2, const char* set3, const char* set4, const char* set5);
    void FinishRun();
    void CloseColumn();

    std::array<uint8_t, 256> m_class{};
    std::string m_bytes;
    size_t m_nPos = 0;
    bool m_bOpen = false;
    int m_nLines = 0;
    int m_nState = 0;
    std::string m_run;
    std::vector<std::string> m_current;  // tokens of the open column
    std::vector<std::vector<std::string>> m_columns;
};
