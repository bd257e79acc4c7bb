// The download program's string table: the texts its messages, buttons and
// log lines use, by string id. Constant data; any thread.
#pragma once

// The text of the id, "" for an id the table does not hold.
const char* DwlString(int id);

// Message-box styles and answers the panels' messages use.
enum : unsigned {
    MB_OK = 0x00,
    MB_YESNO = 0x04,
    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONINFORMATION = 0x40,
    MB_SYSTEMMODAL = 0x1000,
};
enum : int {
    IDOK = 1,
    IDYES = 6,
    IDNO = 7,
};
