// Which of the two programs this process is: the configuration program or its
// phone-book edition (the same sources built twice). The program sets it once at
// start, before any record is read; the model reads it where the two differ
// (raw values in the configuration file, the edition firms offered).
#pragma once

void SetPhoneBookBuild(bool phoneBookBuild);
bool IsPhoneBookBuild();
