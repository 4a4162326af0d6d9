#pragma once

// Which row to select after the selected row at `deletedPos` was deleted and
// `rowsLeft` rows remain (positions counted from 1, 0 = select nothing): the
// row that followed the deleted one, else the new last row, else none.
int selectionAfterDelete(int deletedPos, int rowsLeft);
