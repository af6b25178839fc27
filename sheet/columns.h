#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace sheet {

// Number of an input column, 1 to 60, equal to the worksheet's column number.
using ColumnNo = int;

inline constexpr int kColumnCount = 60;
inline constexpr int kFieldListCount = 55;
// Row 1 is the header; data starts on row 2.
inline constexpr int kFirstDataRow = 2;

// Kind codes: a positive value is the maximum length of a text column.
inline constexpr int kKindCoded = 0;
inline constexpr int kKindDate = -1;
inline constexpr int kKindDateOrYear = -2;
inline constexpr int kKindInteger = -3;

struct ColumnLayout {
    ColumnNo number;
    const char* caption;
    int kind;
};

// Caption of a column; empty text for 0 or less (remarks that name no column).
QString ColumnCaption(ColumnNo column);
// Kind code of a column (the maximum length for text columns).
int ColumnKind(ColumnNo column);
// Field-list item of a column, none for the always-loaded columns 1-4, 10, 11.
std::optional<int> FieldListItem(ColumnNo column);
bool IsAlwaysLoaded(ColumnNo column);
// The 55 texts of the field page's list, in order (item 54 stands for no column).
QStringList FieldListItems();

// Named column numbers, so code never carries bare numbers.
namespace column {
inline constexpr ColumnNo Surname = 1;
inline constexpr ColumnNo FirstName = 2;
inline constexpr ColumnNo Patronymic = 3;
inline constexpr ColumnNo Sex = 4;
inline constexpr ColumnNo Birthday = 5;
inline constexpr ColumnNo Birthplace = 6;
inline constexpr ColumnNo Citizenship = 7;
inline constexpr ColumnNo Inn = 8;
inline constexpr ColumnNo InsuranceNumber = 9;
inline constexpr ColumnNo PassportSeries = 10;
inline constexpr ColumnNo PassportNumber = 11;
inline constexpr ColumnNo PassportPlace = 12;
inline constexpr ColumnNo PassportDate = 13;
inline constexpr ColumnNo PostCodePassport = 14;
inline constexpr ColumnNo AddressPassport = 15;
inline constexpr ColumnNo PostCodeActual = 16;
inline constexpr ColumnNo AddressActual = 17;
inline constexpr ColumnNo PhoneHome = 18;
inline constexpr ColumnNo PhoneWork = 19;
inline constexpr ColumnNo EducationLevel = 20;
inline constexpr ColumnNo Institution1 = 21;
inline constexpr ColumnNo DocumentKind1 = 22;
inline constexpr ColumnNo DiplomaSeries1 = 23;
inline constexpr ColumnNo DiplomaNumber1 = 24;
inline constexpr ColumnNo GraduationDate1 = 25;
inline constexpr ColumnNo Qualification1 = 26;
inline constexpr ColumnNo Speciality1 = 27;
inline constexpr ColumnNo Institution2 = 28;
// The second education record's columns lie seven places after the first's.
inline constexpr int kSecondEducationOffset = 7;
inline constexpr ColumnNo TabNumber = 35;
inline constexpr ColumnNo Post = 36;
inline constexpr ColumnNo OkpdtrCode = 37;
inline constexpr ColumnNo OkpdtrName = 38;
inline constexpr ColumnNo DepartmentFull = 39;
inline constexpr ColumnNo DepartmentShort = 40;
inline constexpr ColumnNo WorkKind = 41;
inline constexpr ColumnNo WorkCharacter = 42;
inline constexpr ColumnNo AppointmentDate = 43;
inline constexpr ColumnNo AppointmentGround = 44;
inline constexpr ColumnNo AppointmentGroundDate = 45;
inline constexpr ColumnNo MilitaryRank = 46;
inline constexpr ColumnNo MilitaryStaff = 47;
inline constexpr ColumnNo Vus = 48;
inline constexpr ColumnNo ReserveCategory = 49;
inline constexpr ColumnNo FamilyStatus = 50;
inline constexpr ColumnNo FitnessCategory = 51;
inline constexpr ColumnNo Registered = 52;
inline constexpr ColumnNo MobilisationOrder = 53;
inline constexpr ColumnNo Commissariat = 54;
inline constexpr ColumnNo RegistrationDate = 55;
inline constexpr ColumnNo PersonalCardNumber = 56;
inline constexpr ColumnNo DismissalDate = 57;
inline constexpr ColumnNo DismissalOrderNumber = 58;
inline constexpr ColumnNo DismissalOrderDate = 59;
inline constexpr ColumnNo MilitaryDocument = 60;
}  // namespace column

}  // namespace sheet
