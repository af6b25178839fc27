#pragma once

// The host database's own password, which the program supplies to the Access
// provider. It comes with the host's database: an installation names a file
// holding it in the settings (SheetIntake/DatabasePasswordFile, see
// settings::DatabasePassword). The text below is the default when no file is
// named, a placeholder of the same form (12 Latin letters and digits) written
// in reverse character order as the program keeps it. Never print or log it.
inline constexpr char16_t kReplaceWithHostDatabasePasswordReversed[] = u"Zq7Lm2Xc9Vb4";
