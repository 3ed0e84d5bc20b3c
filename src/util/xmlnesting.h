#ifndef XMLNESTING_H
#define XMLNESTING_H

#include <QByteArray>

// Deeper than any file this program writes (a document nests six levels).
constexpr int kMaxXmlNesting = 64;

// False when the XML in `data` nests elements deeper than `maxDepth`.
// QDomDocument parses recursively and overflows the stack on a file nested
// tens of thousands of levels deep, so outside files are checked with this
// (iterative) scan first. Malformed XML is left for the parser to report.
bool xmlNestingWithin(const QByteArray& data, int maxDepth = kMaxXmlNesting);

#endif
