#pragma once

namespace wizard {

// Before a statement: the SQL-wait cursor over the whole application.
void BeginSqlWait();
// After a statement: the default cursor again as soon as the program takes
// events (a statement that begins before then keeps the wait cursor up).
// There is no nesting count: the first completion restores it.
void EndSqlWait();

}  // namespace wizard
