#pragma once

// The host database's own password, which the program supplies to the Access
// provider. It comes with the host's database; the text below is a
// placeholder of the same form (12 Latin letters and digits) that a real
// installation replaces with the host's password, written here in reverse
// character order as the program keeps it. Never print or log it.
inline constexpr char16_t kReplaceWithHostDatabasePasswordReversed[] = u"Zq7Lm2Xc9Vb4";
