// The WebDAV XML of the calendar-server sync: answers as servers write them
// (any prefixes, per-property statuses) and the bodies we send.
#include "CalDAVError.h"
#include "CalDAVXml.h"
#include "TodoTestSupport.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

TEST(CalDAVXmlTest, AMultistatusIsReadWhateverItsPrefixesWithOnlyTheFoundProperties)
{
    // Prefixes of one server, defaults of another; a property the server
    // does not have comes in a 404 propstat and is left out.
    const QByteArray answer = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:" xmlns:cal="urn:ietf:params:xml:ns:caldav" xmlns:x="http://calendarserver.org/ns/">
 <D:response>
  <D:href>/dav/minji/tasks/</D:href>
  <D:propstat><D:prop>
   <D:resourcetype><D:collection/><cal:calendar/></D:resourcetype>
   <D:displayname>할 일 &amp; 계획</D:displayname>
   <cal:supported-calendar-component-set><cal:comp name="VEVENT"/><cal:comp name="VTODO"/></cal:supported-calendar-component-set>
   <D:current-user-principal><D:href>/dav/principals/minji/</D:href></D:current-user-principal>
  </D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>
  <D:propstat><D:prop><x:getctag/></D:prop><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat>
 </D:response>
 <response xmlns="DAV:"><href>/dav/minji/tasks/gone.ics</href><status>HTTP/1.1 404 Not Found</status></response>
 <response xmlns="DAV:"><href>/dav/minji/tasks/a.ics</href><propstat><prop><getetag>"e1"</getetag>
  <C:calendar-data xmlns:C="urn:ietf:params:xml:ns:caldav">BEGIN:VCALENDAR&#13;
END:VCALENDAR&#13;
</C:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>
 <D:sync-token>token-2</D:sync-token>
</D:multistatus>)";
    const CalDAVXml::Multistatus status = CalDAVXml::parse(answer);
    ASSERT_EQ(status.responses.size(), 3);
    EXPECT_EQ(status.syncToken, QStringLiteral("token-2"));

    const CalDAVXml::Response &list = status.responses[0];
    EXPECT_EQ(list.href, QStringLiteral("/dav/minji/tasks/"));
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.property(CalDAVXml::dav, QStringLiteral("displayname"))->text, QStringLiteral("할 일 & 계획"));
    EXPECT_EQ(list.property(CalDAVXml::dav, QStringLiteral("resourcetype"))->children,
              (QStringList{QStringLiteral("{DAV:}collection"), QStringLiteral("{urn:ietf:params:xml:ns:caldav}calendar")}));
    EXPECT_EQ(list.property(CalDAVXml::caldav, QStringLiteral("supported-calendar-component-set"))->children,
              (QStringList{QStringLiteral("{urn:ietf:params:xml:ns:caldav}comp=VEVENT"), QStringLiteral("{urn:ietf:params:xml:ns:caldav}comp=VTODO")}));
    EXPECT_EQ(list.property(CalDAVXml::dav, QStringLiteral("current-user-principal"))->hrefs, QStringList{QStringLiteral("/dav/principals/minji/")});
    EXPECT_FALSE(list.property(CalDAVXml::calendarServer, QStringLiteral("getctag"))) << "404 propstat";

    EXPECT_EQ(status.responses[1].status, 404);
    EXPECT_EQ(status.responses[2].property(CalDAVXml::dav, QStringLiteral("getetag"))->text, QStringLiteral("\"e1\""));
    EXPECT_EQ(status.responses[2].property(CalDAVXml::caldav, QStringLiteral("calendar-data"))->text,
              QStringLiteral("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
}

TEST(CalDAVXmlTest, WhatIsNoMultistatusIsRefusedAsAnUnreadableAnswer)
{
    for (const QByteArray &answer : {QByteArray("<html>login</html>"), QByteArray("<D:multistatus xmlns:D=\"DAV:\"><D:response>"),
                                     QByteArray()}) {
        try {
            CalDAVXml::parse(answer);
            ADD_FAILURE() << answer.constData();
        } catch (const CalDAVError &error) {
            EXPECT_EQ(error.kind(), CalDAVError::Kind::unreadableAnswer) << answer.constData();
        }
    }
}

TEST(CalDAVXmlTest, TheBodiesWeSendAreWellFormedAndNameWhatTheyAsk)
{
    const QStringList properties{CalDAVXml::name(CalDAVXml::dav, QStringLiteral("getetag")),
                                 CalDAVXml::name(CalDAVXml::caldav, QStringLiteral("calendar-data"))};
    struct Row {
        const char *name;
        QByteArray body;
        QString root;
        QStringList texts; // every element's text, in order
    };
    const Row rows[] = {
        {"propfind", CalDAVXml::propfind(properties), QStringLiteral("{DAV:}propfind"), {}},
        {"sync-collection", CalDAVXml::syncCollection(QStringLiteral("t<1>"), properties), QStringLiteral("{DAV:}sync-collection"),
         {QStringLiteral("t<1>"), QStringLiteral("1")}},
        {"calendar-multiget", CalDAVXml::calendarMultiget({QStringLiteral("/a.ics"), QStringLiteral("/b%20c.ics")}, properties),
         QStringLiteral("{urn:ietf:params:xml:ns:caldav}calendar-multiget"), {QStringLiteral("/a.ics"), QStringLiteral("/b%20c.ics")}},
        {"mkcalendar", CalDAVXml::makeTaskCalendar(QStringLiteral("제다주르")), QStringLiteral("{urn:ietf:params:xml:ns:caldav}mkcalendar"),
         {QStringLiteral("제다주르")}},
    };
    for (const Row &row : rows) {
        QXmlStreamReader reader(row.body);
        QStringList elements, texts;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                elements.append(CalDAVXml::name(reader.namespaceUri().toString(), reader.name().toString()));
            else if (reader.isCharacters() && !reader.isWhitespace())
                texts.append(reader.text().toString());
        }
        EXPECT_FALSE(reader.hasError()) << row.name << ": " << reader.errorString().toStdString();
        EXPECT_EQ(elements.value(0), row.root) << row.name;
        EXPECT_EQ(texts, row.texts) << row.name;
        if (QString(row.name) != QStringLiteral("mkcalendar"))
            EXPECT_TRUE(elements.contains(properties[0]) && elements.contains(properties[1])) << row.name;
        else
            EXPECT_TRUE(row.body.contains("name=\"VTODO\"")) << "a list for todos only";
    }
}

} // namespace
