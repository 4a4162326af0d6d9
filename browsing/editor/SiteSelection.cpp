#include "browsing/editor/SiteSelection.h"

int selectionAfterDelete(int deletedPos, int rowsLeft) {
    if (deletedPos <= rowsLeft)
        return deletedPos;
    return rowsLeft > 0 ? rowsLeft : 0;
}
