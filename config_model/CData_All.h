// One telephone's whole configuration: the version record, the configuration
// part and the phone book. The unit that a configuration file holds and a
// transfer fills or sends. User-interface thread only.
#pragma once

#include <string>

#include "CData.h"
#include "CData_AllCfg.h"
#include "CData_AllDialName.h"
#include "CData_Version.h"

class CData_All : public CData {
public:
    static constexpr int KEYS_R900 = 62;
    static constexpr int KEYS_KV605 = 40;
    static constexpr int KEYS_BASE = 14;

    CData_All();
    ~CData_All() override;
    CData_All(const CData_All&) = default;
    CData_All& operator=(const CData_All&) = default;

    // The version records are not compared.
    bool operator==(const CData& other) const override;
    bool operator!=(const CData& other) const override;
    // The whole file between one Open and one Close of the shared file: the
    // version record, then the configuration part and the phone book as the
    // edition contains them. Reading starts every part it reads from its defaults.
    // 1, or 0 when the file could not be opened or not be written completely (the
    // records then hold their defaults, and an old file stays as it was).
    int MoveFile(int direction, int context) override;

    int Validate();
    // Key kinds the edition does not admit become DIAL.
    int ValidateKeys();
    // Whether the edition admits a key kind; DIAL and MSN always.
    static bool KeyUseAllowed(int use);
    int ValidateDialName() { return 1; }

    int GetKeyCount() const;
    int GetBasicBlockCount() const;
    // The record that decodes or answers a received block, or null; index is the
    // block's index byte in and the basic part number out.
    CData* ObjInd_From_BlockInd(int blockId, int& index);

    int ResetCfg();
    int ResetDialName();
    bool IsDialNameEmpty() const { return m_AllDialName.GetCount() == 0; }
    bool IsDialNameFull() const { return m_AllDialName.GetCount() >= CData_AllDialName::CAPACITY; }
    int SortDialName();

    // Number and name of MSN parameter set i (0..9; an index outside gives "").
    std::string GetMsn(int i) const;
    std::string GetMsnText(int i) const;

    // Presets of a new document; 0 when their property is off.
    int SetGVoxBox();
    int SetKeyDefaults();

    // The partner files, at the shared file's current path: KavlinConfig.ini into
    // the partner settings, pabx.ini into the registry-key setting.
    int MoveFileKavlin();
    int MoveFilePabx();

    // The application's current configuration, which the phone-book list texts
    // read their MSN names from; null until the application names one.
    static const CData_All* Current();
    static void SetCurrent(const CData_All* current);

    CData_Version m_Version;
    CData_AllCfg m_AllCfg;
    CData_AllDialName m_AllDialName;
};
