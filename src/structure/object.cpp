#include "object.h"

Object::Object()
    : QObject(nullptr)
{
}

Object::~Object()
{
}

ColourRef Object::getColour(int index) const
{
    if (index < 0 || index >= palette.size())
        return ColourRef(QColor(255, 255, 255), QStringLiteral("error"));
    return palette.at(index);
}

void Object::modification()
{
    modified = true;
}

void Object::toggleMirror()
{
    mirror = !mirror;
}

void Object::resetMirror()
{
    mirror = false;
}
