/*
 * Walks the text by UTF-16 unit, copying valid surrogate pairs whole and other units only if XML
 * allows them.
 */
#include "xmlcharacters.h"

namespace {

bool allowed(ushort c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

}

QString xmlCharactersOnly(const QString& text)
{
    QString kept;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Pairs are tested first because allowed() rejects both halves.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += text.at(++i);
        } else if (allowed(c.unicode())) {
            kept += c;
        }
    }
    // Equal length means nothing was dropped.
    return kept.size() == n ? text : kept;
}
