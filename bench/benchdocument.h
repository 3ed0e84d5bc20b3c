#ifndef BENCHDOCUMENT_H
#define BENCHDOCUMENT_H

#include "editor.h"
#include "object.h"

// Binds a document as a new window has it (bitmap, vector and camera layer,
// the default palette) to the Editor, which owns it from then on.
inline Object* bindNewDocument(Editor& editor)
{
    auto* object = new Object();
    object->defaultInitialisation();
    editor.setObject(object);
    editor.resetUI();
    return object;
}

#endif
