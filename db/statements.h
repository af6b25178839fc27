#pragma once

// Every table name, column name and statement text of the host database, in
// one place. Statement texts are the host's own and are used exactly as they
// stand, including the runs of blanks in the delete statements.

#include <QString>
#include <QVariant>
#include <functional>

namespace db {

class Connection;
class Query;

namespace table {
inline constexpr const char* Users = "USERS";
inline constexpr const char* Kovk = "KOVK";
inline constexpr const char* Person = "PERSON";
inline constexpr const char* Addr = "ADDR";
inline constexpr const char* Phones = "PHONES";
inline constexpr const char* Educ = "EDUC";
inline constexpr const char* Appointment = "Appointment";
inline constexpr const char* Langs = "Langs";
inline constexpr const char* Family = "Family";
inline constexpr const char* Institutions = "KUZ";
inline constexpr const char* KObrDoc = "KObrDoc";
inline constexpr const char* KKval = "KKval";
inline constexpr const char* KNapr = "KNapr";
inline constexpr const char* KOkpdtr = "KOKPDTR";
inline constexpr const char* KPost = "KPOST";
inline constexpr const char* KDepart = "KDEPART";
inline constexpr const char* Event = "Event";
inline constexpr const char* EventDetail = "EventDetail";
}  // namespace table

namespace col {
// USERS
inline constexpr const char* Login = "Login";
inline constexpr const char* Hash = "HASH";
inline constexpr const char* RLogin = "rLogin";
inline constexpr const char* RImport = "rImport";
// KOVK
inline constexpr const char* OvkId = "OVK_ID";
// PERSON
inline constexpr const char* PersId = "PERS_ID";
inline constexpr const char* OrgId = "ORG_ID";
inline constexpr const char* IsRab = "IS_RAB";
inline constexpr const char* Document = "Document";
inline constexpr const char* Fam = "FAM";
inline constexpr const char* Im = "IM";
inline constexpr const char* Otch = "OTCH";
inline constexpr const char* Male = "MALE";
inline constexpr const char* Birthday = "BIRTHDAY";
inline constexpr const char* Birthplace = "BIRTHPLACE";
inline constexpr const char* NatId = "NAT_ID";
inline constexpr const char* Inn = "INN";
inline constexpr const char* InsuranceNumber = "STRAH";
inline constexpr const char* PspSer = "PSP_SER";
inline constexpr const char* PspNum = "PSP_NUM";
inline constexpr const char* PspPlace = "PSP_PLACE";
inline constexpr const char* PspDate = "PSP_DATE";
inline constexpr const char* EdId = "ED_ID";
inline constexpr const char* TabNumb = "TAB_NUMB";
inline constexpr const char* WrngId = "WRNG_ID";
inline constexpr const char* WsostId = "WSOST_ID";
inline constexpr const char* Vus = "VUS";
inline constexpr const char* CatZap = "CAT_ZAP";
inline constexpr const char* FstId = "FST_ID";
inline constexpr const char* Wcat = "WCAT";
inline constexpr const char* IsWar = "IS_WAR";
inline constexpr const char* Wuchet1 = "WUCHET1";
inline constexpr const char* PersOvkId = "OVK_ID";
inline constexpr const char* WDbeg = "W_DBEG";
inline constexpr const char* NumbT2 = "NUMB_T2";
inline constexpr const char* OutDate = "OUT_DATE";
inline constexpr const char* OutOrdNumb = "OUT_ORD_NUMB";
inline constexpr const char* OutOrdDate = "OUT_ORD_DATE";
inline constexpr const char* ConfDate = "CONFDATE";
inline constexpr const char* AppLastAll = "AppLastAll";
inline constexpr const char* AppFirst = "AppFirst";
inline constexpr const char* AppLast = "AppLast";
inline constexpr const char* AppFirstStudy = "AppFirstStudy";
inline constexpr const char* AppLastStudy = "AppLastStudy";
// ADDR
inline constexpr const char* AddrId = "ADDR_ID";
inline constexpr const char* AddrType = "ADDR_TYPE";
inline constexpr const char* PostCode = "POST_CODE";
inline constexpr const char* AddrStr = "ADDR_STR";
// PHONES
inline constexpr const char* PhId = "PH_ID";
inline constexpr const char* PhNumber = "PH_NUMBER";
inline constexpr const char* PhType = "PH_TYPE";
// EDUC
inline constexpr const char* EdqId = "EDQ_ID";
inline constexpr const char* EducType = "Type";
inline constexpr const char* UzId = "UZ_ID";
inline constexpr const char* ObrDocId = "ObrDoc_Id";
inline constexpr const char* DiplomSer = "DIPLOM_SER";
inline constexpr const char* Diplom = "DIPLOM";
inline constexpr const char* EndDate = "END_DATE";
inline constexpr const char* Kval = "KVAL";
inline constexpr const char* KvalId = "KVAL_Id";
inline constexpr const char* Napr = "NAPR";
inline constexpr const char* NaprId = "NAPR_Id";
// Appointment
inline constexpr const char* AppId = "ID";
inline constexpr const char* AppPersId = "Pers_ID";
inline constexpr const char* PostId = "POST_ID";
inline constexpr const char* DepId = "DEP_ID";
inline constexpr const char* WtpId = "WTP_ID";
inline constexpr const char* WchId = "WCH_ID";
inline constexpr const char* InDate = "IN_DATE";
inline constexpr const char* InOrdNumb = "IN_ORD_NUMB";
inline constexpr const char* InOrdDate = "IN_ORD_DATE";
// Reference books
inline constexpr const char* UzName = "UZ_NAME";
inline constexpr const char* KObrDocId = "KObrDoc_ID";
inline constexpr const char* KObrDocName = "KObrDoc_NAME";
inline constexpr const char* KKvalId = "Kval_Id";
inline constexpr const char* KKvalName = "Kval_Name";
inline constexpr const char* KKvalFlag = "Kval_Flag";
inline constexpr const char* KNaprId = "Napr_Id";
inline constexpr const char* KNaprName = "Napr_Name";
inline constexpr const char* KNaprFlag = "Napr_Flag";
inline constexpr const char* KOkpdtrId = "KOKPDTR_ID";
inline constexpr const char* KOkpdtrCode = "KOKPDTR_Code";
inline constexpr const char* KOkpdtrName = "KOKPDTR_Name";
inline constexpr const char* KPostNum = "KPOST_Num";
inline constexpr const char* PostName = "POST_NAME";
inline constexpr const char* OkpdtrName = "OKPDTR_NAME";
inline constexpr const char* CProfId = "CProf_ID";
inline constexpr const char* KPostOkpdtr = "KOKPDTR";
inline constexpr const char* KDepartNum = "KDEPART_Num";
inline constexpr const char* DepName = "DEP_NAME";
inline constexpr const char* DepFullName = "DEP_FULL_NAME";
// Journal
inline constexpr const char* EventId = "Event_id";
inline constexpr const char* EventType = "Type";
inline constexpr const char* EventObject = "Object";
inline constexpr const char* EventWho = "Who";
inline constexpr const char* EventValue = "Value";
inline constexpr const char* EventDetailId = "EventDetail_Id";
// Langs, Family
inline constexpr const char* DependentPersId = "Pers_id";
// Columns a host database has beyond those the program uses; only the
// stand-alone database's tables name them.
inline constexpr const char* OvkName = "OVK_NAME";
inline constexpr const char* LangsId = "Langs_ID";
inline constexpr const char* LangName = "LANG_NAME";
inline constexpr const char* FamilyId = "Family_ID";
inline constexpr const char* FamilyFio = "FIO";
}  // namespace col

namespace sql {
// USERS
inline constexpr const char* SelectUserByLogin = "SELECT * FROM USERS WHERE Login=";
// Adds users to the stand-alone database.
inline constexpr const char* SelectUsers = "SELECT * FROM USERS";
// KOVK
inline constexpr const char* SelectKovkById = "SELECT * FROM KOVK WHERE OVK_ID=";
inline constexpr const char* SelectKovkIds = "SELECT OVK_ID FROM KOVK Order By OVK_ID";
// PERSON
inline constexpr const char* MaxPerson = "SELECT MAX(Pers_ID) FROM Person";
inline constexpr const char* SelectPerson = "SELECT * FROM PERSON";
inline constexpr const char* SelectPersonById = "SELECT * FROM PERSON Where Pers_Id = ";
// The cards of one passport number; the series is compared by the program
// (its pattern, letter case ignored). Followed by the quoted number.
inline constexpr const char* SelectPersonByPassportNumber = "SELECT * FROM PERSON WHERE PSP_NUM=";
inline constexpr const char* DeletePerson = "Delete from Person      where Pers_id=";
// ADDR
inline constexpr const char* MaxAddr = "SELECT MAX(ADDR_ID) FROM ADDR";
inline constexpr const char* SelectAddr = "SELECT * FROM ADDR";
inline constexpr const char* SelectAddrType0 =
    "SELECT * FROM ADDR Where Addr_Type = 0 and Pers_Id = ";
inline constexpr const char* SelectAddrType1 =
    "SELECT * FROM ADDR Where Addr_Type = 1 and Pers_Id = ";
inline constexpr const char* DeleteAddr = "Delete from Addr        where Pers_id=";
// PHONES
inline constexpr const char* MaxPhones = "SELECT MAX(PH_ID) FROM PHONES";
inline constexpr const char* SelectPhones = "SELECT * FROM PHONES";
inline constexpr const char* DeleteWorkPhones =
    "Delete from Phones      where PH_TYPE = 1 and Pers_id=";
inline constexpr const char* DeleteHomePhones =
    "Delete from Phones      where PH_TYPE = 2 and Pers_id=";
// EDUC
inline constexpr const char* MaxEduc = "SELECT MAX(EDQ_ID) FROM EDUC";
inline constexpr const char* SelectEduc = "SELECT * FROM EDUC";
inline constexpr const char* DeleteEducType1 =
    "Delete from Educ        where Type = 1 and Pers_id=";
inline constexpr const char* DeleteEducType2 =
    "Delete from Educ        where Type = 2 and Pers_id=";
inline constexpr const char* DeleteEduc = "Delete from Educ        where Pers_id=";
// Appointment
inline constexpr const char* SelectAppointment = "SELECT * FROM Appointment";
inline constexpr const char* DeleteAppointment = "Delete from Appointment where Pers_id=";
// Langs, Family
inline constexpr const char* DeleteLangs = "Delete from Langs       where Pers_id=";
inline constexpr const char* DeleteFamily = "Delete from Family      where Pers_id=";
// KUZ
inline constexpr const char* MaxInstitutionId = "SELECT MAX(UZ_ID) FROM KUZ";
inline constexpr const char* SelectInstitutions = "SELECT * FROM KUZ";
inline constexpr const char* SelectInstitutionByName = "SELECT * FROM KUZ WHERE UZ_NAME=";
// KObrDoc
inline constexpr const char* MaxKObrDoc = "SELECT MAX(KObrDoc_ID) FROM KObrDoc";
inline constexpr const char* SelectKObrDoc = "SELECT * FROM KObrDoc";
// KKval, KNapr: named parameters
inline constexpr const char* MaxKKval = "select Max(Kval_Id) from KKval";
// The whole book, read once per run for lookups that ignore letter case.
inline constexpr const char* SelectKKval = "SELECT * FROM KKval";
inline constexpr const char* SelectKKvalByName = "select * from KKval where Kval_Name = :name";
inline constexpr const char* InsertKKval =
    "Insert Into KKval (Kval_Id, Kval_Name, Kval_Flag) Values (";
inline constexpr const char* MaxKNapr = "select Max(Napr_Id) from KNapr";
inline constexpr const char* SelectKNapr = "SELECT * FROM KNapr";
inline constexpr const char* SelectKNaprByName = "select * from KNapr where Napr_Name = :name";
inline constexpr const char* InsertKNapr =
    "Insert Into KNapr (Napr_Id, Napr_Name, Napr_Flag) Values (";
// Follows the new key in the two insert statements above.
inline constexpr const char* InsertNameTail = ",:Name, 1)";
inline constexpr const char* ParamNameInsert = ":Name";
// KOKPDTR
inline constexpr const char* MaxKOkpdtr = "SELECT MAX(KOKPDTR_ID) FROM KOKPDTR";
inline constexpr const char* SelectKOkpdtr = "SELECT * FROM KOKPDTR";
// KPOST
inline constexpr const char* MaxKPost = "SELECT MAX(POST_ID) FROM KPOST";
inline constexpr const char* SelectKPost = "SELECT * FROM KPOST";
// KDEPART
inline constexpr const char* MaxKDepart = "SELECT MAX(DEP_ID) FROM KDEPART";
inline constexpr const char* SelectKDepart = "SELECT * FROM KDEPART";
// SQLite settings: the journal mode of a new database, the journal mode in
// use, and the sync level that suits the write-ahead log.
inline constexpr const char* SqliteJournalModeWal = "PRAGMA journal_mode=WAL";
inline constexpr const char* SqliteJournalMode = "PRAGMA journal_mode";
inline constexpr const char* SqliteSynchronousNormal = "PRAGMA synchronous=NORMAL";
// Temporary storage, the savepoints' journals among it, in memory.
inline constexpr const char* SqliteTempStoreMemory = "PRAGMA temp_store=MEMORY";
// PostgreSQL: the lock an import row holds to its end, so that a second run's
// duplicate search waits for the first run's row and then sees its card. True
// when taken; the run polls it.
inline constexpr const char* PgTryImportRowLock = "SELECT pg_try_advisory_xact_lock(1397312841)";
// Journal
inline constexpr const char* SelectEventNone = "SELECT * FROM Event where Event_Id = 0";
inline constexpr const char* SelectEventDetailNone =
    "SELECT * FROM EventDetail where EventDetail_Id = 0";
}  // namespace sql

// A name or statement text of this header as a QString.
inline QString Name(const char* text) {
    return QString::fromUtf8(text);
}

// Text as the statements splice it: between single quotes, every single
// quote inside doubled. The only way a text value enters a statement text.
QString QuotedText(const QString& text);

// A statement prefix followed by a whole number in decimal.
QString WithKey(const char* statementPrefix, int key);

// The maximum-plus-one rule: runs the SELECT MAX statement on the query,
// reads the single column as an integer (NULL reads as 0) and adds one.
// Leaves the query closed.
int NextKey(Query& query, const char* maxStatement);

// The key column of a table the program appends to or edits, for the
// UPDATE that an edited row becomes and for reading back generated keys.
// Empty when unknown.
QString KeyColumnOf(const QString& table);

// True for the tables whose key the database generates (Event, EventDetail,
// Appointment).
bool HasGeneratedKey(const QString& table);

// A reference book the import looks names up in and extends (see
// db/reference_book.h): the whole book is read once, names compared there.
struct LookupOrAdd {
    const char* selectAll;  // "SELECT * FROM <table>"
    const char* maxStatement;
    const char* keyColumn;
    const char* nameColumn;  // the column names are looked up in
    const char* keptColumn;  // a column read along with the key, or nullptr
};
// The reference books the import extends.
namespace book {
inline constexpr LookupOrAdd Institutions = {sql::SelectInstitutions, sql::MaxInstitutionId,
                                             col::UzId, col::UzName, nullptr};
inline constexpr LookupOrAdd DocumentKinds = {sql::SelectKObrDoc, sql::MaxKObrDoc, col::KObrDocId,
                                              col::KObrDocName, nullptr};
inline constexpr LookupOrAdd Qualifications = {sql::SelectKKval, sql::MaxKKval, col::KKvalId,
                                               col::KKvalName, nullptr};
inline constexpr LookupOrAdd Specialities = {sql::SelectKNapr, sql::MaxKNapr, col::KNaprId,
                                             col::KNaprName, nullptr};
inline constexpr LookupOrAdd Occupations = {sql::SelectKOkpdtr, sql::MaxKOkpdtr, col::KOkpdtrId,
                                            col::KOkpdtrCode, nullptr};
inline constexpr LookupOrAdd Posts = {sql::SelectKPost, sql::MaxKPost, col::PostId, col::PostName,
                                      col::CProfId};
inline constexpr LookupOrAdd Departments = {sql::SelectKDepart, sql::MaxKDepart, col::DepId,
                                            col::DepName, nullptr};
}  // namespace book
struct LookupResult {
    int key = 0;
    bool added = false;
    QVariant kept;  // the book's kept column of the entry
};

}  // namespace db
