/*
 * Reads and writes the WebDAV and CalDAV XML of calendar sync. parse walks a multistatus with a
 * pull reader, going from response to propstat to property. Each helper reads its element up to
 * its end tag, so the caller's readNextStartElement loop goes on at the next sibling. Properties
 * are keyed by the Clark-notation names that name() builds. The request builders share document(),
 * which declares the prefixes and wraps a body lambda in the root element; writeProperties splits
 * Clark names back into namespace and local name.
 */
#include "CalDAVXml.h"

#include "CalDAVError.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// "HTTP/1.1 404 Not Found" → 404; 0 when unreadable.
int statusCode(const QString &line)
{
    // simplified() collapses runs of whitespace, so "HTTP/1.1  200 OK" still puts 200 at index 1;
    // toInt() gives 0 for text that is not a number.
    const QStringList parts = line.simplified().split(u' ');
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// Both namespace and local name must agree, so an href in another namespace does not count as
// DAV:href.
bool isDav(const QXmlStreamReader &reader, QLatin1StringView local)
{
    return reader.namespaceUri() == CalDAVXml::dav && reader.name() == local;
}

// Reads the element the reader is at, up to its end: its text and the
// names of its children (with their "name" attribute), and its DAV:href
// children's texts.
CalDAVXml::Property property(QXmlStreamReader &reader)
{
    CalDAVXml::Property found;
    // Depth starts at 1 for the property element itself. The loop stops on its own end tag and
    // leaves the reader there, as the caller's readNextStartElement expects.
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Only direct children (depth 2) are recorded; deeper elements only move depth up and
            // down.
            if (++depth == 2) {
                QString child = CalDAVXml::name(reader.namespaceUri().toString(), reader.name().toString());
                // The attribute is looked up without a namespace: <c:comp name="VTODO"/> becomes
                // "{urn:ietf:params:xml:ns:caldav}comp=VTODO".
                if (const QStringView attribute = reader.attributes().value(QLatin1StringView("name")); !attribute.isNull())
                    child += u'=' + attribute.toString();
                found.children.append(child);
                if (isDav(reader, QLatin1StringView("href"))) {
                    // Reads up to the href's end, which the loop then does not see.
                    found.hrefs.append(reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
                    // readElementText consumed the end tag, so depth is lowered here instead of in
                    // the EndElement case.
                    --depth;
                }
            }
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters:
            // Text directly inside the property is kept, including any whitespace between its
            // children.
            if (depth == 1)
                found.text += reader.text();
            break;
        default: break;
        }
    }
    return found;
}

// A propstat: its properties, kept only when its status is a success.
void propstat(QXmlStreamReader &reader, CalDAVXml::Response &response)
{
    // Properties are collected apart and merged only once the status is known, because DAV:status
    // may follow DAV:prop.
    QHash<QString, CalDAVXml::Property> properties;
    int status = 0;
    while (reader.readNextStartElement()) {
        if (isDav(reader, QLatin1StringView("prop"))) {
            while (reader.readNextStartElement()) {
                const QString key = CalDAVXml::name(reader.namespaceUri().toString(), reader.name().toString());
                // A repeated property name replaces the earlier one.
                properties.insert(key, property(reader));
            }
        } else if (isDav(reader, QLatin1StringView("status"))) {
            status = statusCode(reader.readElementText());
        } else {
            reader.skipCurrentElement();
        }
    }
    // For "HTTP/1.1 404 Not Found" the status is 404 and the properties are dropped; a propstat
    // with no status stays at 0 and is dropped too.
    if (status >= 200 && status < 300)
        response.properties.insert(properties);
}

CalDAVXml::Response response(QXmlStreamReader &reader)
{
    CalDAVXml::Response result;
    while (reader.readNextStartElement()) {
        if (isDav(reader, QLatin1StringView("href")))
            result.href = reader.readElementText().trimmed();
        else if (isDav(reader, QLatin1StringView("status")))
            result.status = statusCode(reader.readElementText());
        else if (isDav(reader, QLatin1StringView("propstat")))
            propstat(reader, result);
        else
            reader.skipCurrentElement();
    }
    return result;
}

void writeProperties(QXmlStreamWriter &writer, const QStringList &properties)
{
    writer.writeStartElement(CalDAVXml::dav, QStringLiteral("prop"));
    for (const QString &property : properties) {
        // For "{DAV:}getetag", close is 5: mid(1, 4) gives "DAV:" and mid(6) gives "getetag".
        const qsizetype close = property.indexOf(u'}');
        writer.writeEmptyElement(property.mid(1, close - 1), property.mid(close + 1));
    }
    writer.writeEndElement();
}

// A document whose root is `root` in `space`, with the usual prefixes.
template <typename Body>
QByteArray document(const QString &space, const QString &root, Body body)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartDocument();
    // Declared before the root start element, these namespaces sit on the root, so every element
    // below is written with d:, c: or cs:.
    writer.writeNamespace(CalDAVXml::dav, QStringLiteral("d"));
    writer.writeNamespace(CalDAVXml::caldav, QStringLiteral("c"));
    writer.writeNamespace(CalDAVXml::calendarServer, QStringLiteral("cs"));
    writer.writeStartElement(space, root);
    // The body writes the root's children between its start and end tags.
    body(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

} // namespace

namespace CalDAVXml {

QString name(const QString &space, const QString &local)
{
    // name("DAV:", "getetag") gives "{DAV:}getetag", the key form of Response::properties and the
    // input form of writeProperties.
    return u'{' + space + u'}' + local;
}

std::optional<Property> Response::property(const QString &space, const QString &local) const
{
    const auto found = properties.constFind(name(space, local));
    // nullopt when no 2xx propstat carried the name.
    return found == properties.cend() ? std::nullopt : std::optional(*found);
}

Multistatus parse(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    Multistatus result;
    // The reader's own error text is used when the XML is malformed; well-formed XML with another
    // root gets the fixed message.
    if (!reader.readNextStartElement() || !isDav(reader, QLatin1StringView("multistatus")))
        throw CalDAVError(CalDAVError::Kind::unreadableAnswer, reader.hasError() ? reader.errorString() : QStringLiteral("multistatus가 아니에요"));
    while (reader.readNextStartElement()) {
        if (isDav(reader, QLatin1StringView("response")))
            result.responses.append(response(reader));
        else if (isDav(reader, QLatin1StringView("sync-token")))
            result.syncToken = reader.readElementText().trimmed();
        else
            reader.skipCurrentElement();
    }
    // readNextStartElement returns false on an error as well as at the end, so truncated XML
    // throws here instead of yielding partial responses.
    if (reader.hasError())
        throw CalDAVError(CalDAVError::Kind::unreadableAnswer, reader.errorString());
    return result;
}

QByteArray propfind(const QStringList &properties)
{
    return document(dav, QStringLiteral("propfind"), [&](QXmlStreamWriter &writer) { writeProperties(writer, properties); });
}

QByteArray syncCollection(const QString &token, const QStringList &properties)
{
    return document(dav, QStringLiteral("sync-collection"), [&](QXmlStreamWriter &writer) {
        writer.writeTextElement(dav, QStringLiteral("sync-token"), token);
        // A sync-level of 1 asks for the collection's direct members only.
        writer.writeTextElement(dav, QStringLiteral("sync-level"), QStringLiteral("1"));
        writeProperties(writer, properties);
    });
}

QByteArray calendarMultiget(const QStringList &hrefs, const QStringList &properties)
{
    return document(caldav, QStringLiteral("calendar-multiget"), [&](QXmlStreamWriter &writer) {
        // The properties are written first, then one DAV:href for each wanted member.
        writeProperties(writer, properties);
        for (const QString &href : hrefs)
            writer.writeTextElement(dav, QStringLiteral("href"), href);
    });
}

QByteArray makeTaskCalendar(const QString &displayName)
{
    return document(caldav, QStringLiteral("mkcalendar"), [&](QXmlStreamWriter &writer) {
        writer.writeStartElement(dav, QStringLiteral("set"));
        writer.writeStartElement(dav, QStringLiteral("prop"));
        writer.writeTextElement(dav, QStringLiteral("displayname"), displayName);
        writer.writeStartElement(caldav, QStringLiteral("supported-calendar-component-set"));
        writer.writeEmptyElement(caldav, QStringLiteral("comp"));
        // The attribute goes to the empty comp element just written. The three end calls then
        // close supported-calendar-component-set, prop and set.
        writer.writeAttribute(QStringLiteral("name"), QStringLiteral("VTODO"));
        writer.writeEndElement();
        writer.writeEndElement();
        writer.writeEndElement();
    });
}

} // namespace CalDAVXml
