// Base of every configuration record: an index, a section name, and the virtual
// operations every record answers (comparison, deep copy, file and block moves,
// display texts, trace, filter). Records are used on the user-interface thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "CData_Block.h"

class CData_FileExRam;

// Directions of MoveFile.
enum : int {
    MOVEFILE_READ = 0,  // any other value writes
    MOVEFILE_WRITE = 1,
};

class CData {
public:
    CData();
    virtual ~CData();
    CData(const CData&) = default;
    CData& operator=(const CData&) = default;  // member-wise: index and name included

    // Equal when the names are byte-for-byte equal and the indexes are equal;
    // derived records add their fields.
    virtual bool operator==(const CData& other) const;
    virtual bool operator!=(const CData& other) const { return !(*this == other); }
    // A new record equal to this one, owned by the caller. The base traces
    // "NewDeepCopy() Not implemented!" and returns null.
    virtual CData* NewDeepCopy() const;
    // direction 0 reads the record from the shared file, any other value writes it;
    // context is handed down unchanged (the phone-book entry's file layout).
    virtual int MoveFile(int direction, int context) = 0;
    // Builds or decodes one transfer block; returns its length, 0 for failure.
    // Decoding (DATADIR_DECODE) sees exactly the received bytes in buffer; building
    // writes into buffer and never past its end. The base answers DATADIR_ACK and
    // DATADIR_CHECKACK; anything else traces "MoveBlock() Not implemented!" and gives
    // 0. Records handle DATADIR_DECODE..DATADIR_REQUEST and pass the rest here.
    virtual int MoveBlock(int DataDir, std::span<uint8_t> buffer, int part);
    // Display text of column n; the base gives "Inf %d".
    virtual std::string GetText(int n) const;
    // One trace line under "CData": GetText(0) .. GetText(n-1), each with two
    // blanks behind it. Returns 1.
    virtual int TraceColumns(int n) const;
    // Filter hook; the base traces "Transform() Not implemented!" and returns 0.
    virtual int Transform(intptr_t argument);

    // name := baseName + "_%08X" of the index.
    void SetName(const char* baseName);
    // The section name ("GetName" stays free for records that name their class).
    const std::string& GetSectionName() const { return m_strName; }
    int GetIndex() const { return m_nIndex; }

    // The shared configuration file of the program, created on first use with
    // the path "$HOME/K600Cf.Zrn".
    static CData_FileExRam& File();
    // Gives the shared file its path (see CData_FileExRam::SetFileName): 1, or 0
    // when the path is too long and the shared file's path is left empty.
    static int SetFileName(const char* path);

protected:
    // For SetIndex of records that live in arrays: store the index, rename.
    void SetIndexAndName(int index, const char* baseName) {
        m_nIndex = index;
        SetName(baseName);
    }

    int m_nIndex = 0;
    std::string m_strName = "CData";
};
