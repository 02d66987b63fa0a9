// The host's function table and the recorders behind it.
#pragma once

struct Tcl_HashTable;

namespace dvxtest {

/// A Tcl hash table whose entries name the host's recording functions, as the host hands it to ZorviImport.
Tcl_HashTable* slotTable();

}  // namespace dvxtest
