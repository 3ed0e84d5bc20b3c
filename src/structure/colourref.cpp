/*
 * Stores palette entries and compares them by both colour and name.
 */
#include "colourref.h"

#include <utility>

ColourRef::ColourRef(QColor colour, QString name)
    : colour(colour), name(std::move(name))
{
}

bool ColourRef::operator==(const ColourRef& other) const
{
    return colour == other.colour && name == other.name;
}
