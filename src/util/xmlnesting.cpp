/*
 * Streams through the elements with a depth counter, the root being 1, and stops at the first one
 * too deep.
 */
#include "xmlnesting.h"

#include <QXmlStreamReader>

bool xmlNestingWithin(const QByteArray& data, int maxDepth)
{
    QXmlStreamReader reader(data);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > maxDepth)
                return false;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A parse error also ends the loop, so malformed data gives true unless it went too deep
    // first.
    return true;
}
