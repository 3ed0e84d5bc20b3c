/*
 * Leaves pointer-move delivery untouched, since both hooks return without changing state.
 */
#include "coalescing.h"

void disableCoalescing()
{
}

void enableCoalescing()
{
}
