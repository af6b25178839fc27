#include "db/query.h"
#include "db/statements.h"
#include "import/cell_readers.h"
#include "import/row_context.h"
#include "import/writers.h"

namespace import {

namespace {

namespace col = sheet::column;

using db::Name;

struct AddressColumns {
    int type;
    ColumnNo postCode;
    ColumnNo address;
    const char* selectOfPerson;  // the row to update with keep-data
    int keyOffset;               // the second address takes the first key plus one
};

constexpr AddressColumns kAddresses[] = {
    {0, col::PostCodePassport, col::AddressPassport, db::sql::SelectAddrType0, 0},
    {1, col::PostCodeActual, col::AddressActual, db::sql::SelectAddrType1, 1},
};

// Opens the row the address goes into: with keep-data the card's existing
// address of that type is updated, else (or when it has none) a row is added.
void OpenAddressRow(RowContext& ctx, const AddressColumns& a, bool keepData) {
    db::Query& q = ctx.WorkQuery;
    if (keepData) {
        q.close();
        q.open(db::WithKey(a.selectOfPerson, ctx.PersonKey));
        if (!q.isEmpty()) {
            q.edit();
            return;
        }
    } else if (!q.isOpen()) {
        q.open(Name(db::sql::SelectAddr));
    }
    q.append();
    q.set(Name(db::col::AddrId), ctx.NextKey + a.keyOffset);
    ctx.Keys.taken(db::sql::MaxAddr, ctx.NextKey + a.keyOffset);
    q.set(Name(db::col::PersId), ctx.PersonKey);
}

}  // namespace

void WriteAddresses(RowContext& ctx) {
    db::Query& q = ctx.WorkQuery;
    ctx.NextKey = ctx.Keys.next(q, db::sql::MaxAddr);
    const bool keepData = ctx.host.keepData();
    for (const AddressColumns& a : kAddresses) {
        const bool postCodeLoaded = IsLoaded(ctx, a.postCode);
        const bool addressLoaded = IsLoaded(ctx, a.address);
        if (!postCodeLoaded && !addressLoaded) continue;
        OpenAddressRow(ctx, a, keepData);
        q.set(Name(db::col::AddrType), a.type);
        if (postCodeLoaded) q.set(Name(db::col::PostCode), ReadPostCode(ctx, a.postCode));
        if (addressLoaded) q.set(Name(db::col::AddrStr), ReadText(ctx, a.address));
        q.post();
    }
    q.close();
}

void WritePhones(RowContext& ctx) {
    db::Query& q = ctx.WorkQuery;
    ctx.NextKey = ctx.Keys.next(q, db::sql::MaxPhones);
    q.open(Name(db::sql::SelectPhones));
    // The work phone is type 1 and takes the first key, the home phone type 2
    // and the first key plus one, although it comes first in the sheet.
    struct Phone {
        ColumnNo column;
        int type;
        int keyOffset;
    };
    constexpr Phone kPhones[] = {{col::PhoneWork, 1, 0}, {col::PhoneHome, 2, 1}};
    for (const Phone& p : kPhones) {
        if (!IsLoaded(ctx, p.column)) continue;
        q.append();
        q.set(Name(db::col::PhId), ctx.NextKey + p.keyOffset);
        ctx.Keys.taken(db::sql::MaxPhones, ctx.NextKey + p.keyOffset);
        q.set(Name(db::col::PersId), ctx.PersonKey);
        q.set(Name(db::col::PhNumber), ReadText(ctx, p.column));
        q.set(Name(db::col::PhType), p.type);
        q.post();
    }
    q.close();
}

}  // namespace import
