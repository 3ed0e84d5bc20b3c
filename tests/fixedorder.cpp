// Linked into every test program: identical content writes identical XML, as
// in the program, whose main fixes the order the same way.
#include <QtGlobal>

#include "platform.h"

Q_CONSTRUCTOR_FUNCTION(fixXmlAttributeOrder)
