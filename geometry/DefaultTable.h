#pragma once

#include <string>

// The attenuation table a run with options reads when --table is not given:
// ./CoherentGe.xcom when the working folder holds one (anything of that name,
// so that a damaged or unreadable copy is reported rather than passed over),
// else the bundled table (bundled_table()); empty when neither is there.
std::string default_table();

// The bundled table that comes with the program: the installed copy (in the
// data folder of the prefix the program is installed under), or the copy the
// build puts beside the program; empty when neither is there.
std::string bundled_table();

// Where bundled_table() looks, in order, for messages.
std::string bundled_table_places();

constexpr const char* kWorkingFolderTable = "./CoherentGe.xcom";
