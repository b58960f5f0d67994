#include "CalDAVDiscovery.h"

#include "CalDAVConnection.h"
#include "CalDAVError.h"
#include "CalDAVXml.h"

#include <QUuid>

#include <algorithm>

namespace {

using Kind = CalDAVError::Kind;

const QString principalProperty = CalDAVXml::name(CalDAVXml::dav, QStringLiteral("current-user-principal"));
const QString homeProperty = CalDAVXml::name(CalDAVXml::caldav, QStringLiteral("calendar-home-set"));
const QString typeProperty = CalDAVXml::name(CalDAVXml::dav, QStringLiteral("resourcetype"));
const QString nameProperty = CalDAVXml::name(CalDAVXml::dav, QStringLiteral("displayname"));
const QString componentsProperty = CalDAVXml::name(CalDAVXml::caldav, QStringLiteral("supported-calendar-component-set"));

CalDAVConnection::Request propfind(const QUrl &url, const QByteArray &depth, const QStringList &properties)
{
    return {"PROPFIND", url, CalDAVXml::propfind(properties), "application/xml; charset=utf-8", depth};
}

QUrl resolved(const QUrl &base, const QString &href)
{
    return base.resolved(QUrl(href));
}

QString lastSegment(const QUrl &url)
{
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    return segments.isEmpty() ? url.host() : segments.last();
}

// The member as a task list: a calendar that allows VTODO.
std::optional<CalDAVState::List> taskList(const CalDAVXml::Response &response, const QUrl &base)
{
    const auto type = response.properties.constFind(typeProperty);
    if (type == response.properties.cend() || !type->children.contains(CalDAVXml::name(CalDAVXml::caldav, QStringLiteral("calendar"))))
        return std::nullopt;
    if (response.properties.contains(componentsProperty)) {
        const QStringList components = response.properties.value(componentsProperty).children;
        const QString todo = CalDAVXml::name(CalDAVXml::caldav, QStringLiteral("comp=VTODO"));
        if (std::none_of(components.begin(), components.end(), [&](const QString &c) { return c.compare(todo, Qt::CaseInsensitive) == 0; }))
            return std::nullopt;
    }
    QUrl url = resolved(base, response.href);
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    const QString name = response.properties.value(nameProperty).text.trimmed();
    return CalDAVState::List{url.toString(QUrl::FullyEncoded), name.isEmpty() ? lastSegment(url) : name};
}

CalDAVXml::Multistatus answer(const CalDAVConnection::Response &response)
{
    if (response.status == 404)
        throw CalDAVError(Kind::refused, QStringLiteral("HTTP 404: %1").arg(response.url.toDisplayString(QUrl::RemoveUserInfo)));
    if (response.status != 207)
        throw CalDAVError(Kind::refused, QStringLiteral("HTTP %1").arg(response.status));
    return CalDAVXml::parse(response.body);
}

} // namespace

CalDAVDiscovery::CalDAVDiscovery(CalDAVConnection &connection, QUrl server)
    : m_connection(connection), m_server(std::move(server))
{
}

QUrl CalDAVDiscovery::serverUrl(const QString &typed)
{
    const QString text = typed.trimmed();
    QUrl url = QUrl::fromUserInput(text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url;
}

CalDAVDiscovery::Principal CalDAVDiscovery::ask(const QUrl &url)
{
    const CalDAVConnection::Response response =
        m_connection.send(propfind(url, "0", {principalProperty, homeProperty, typeProperty, nameProperty, componentsProperty}));
    if (response.status != 207)
        return {};
    const CalDAVXml::Multistatus status = CalDAVXml::parse(response.body);
    Principal found;
    for (const CalDAVXml::Response &member : status.responses) {
        if (const auto principal = member.property(CalDAVXml::dav, QStringLiteral("current-user-principal")); principal && !principal->hrefs.isEmpty())
            found.principal = resolved(response.url, principal->hrefs.first());
        if (const auto home = member.property(CalDAVXml::caldav, QStringLiteral("calendar-home-set")); home && !home->hrefs.isEmpty())
            found.home = resolved(response.url, home->hrefs.first());
        if (!found.itself)
            found.itself = taskList(member, response.url);
    }
    return found;
}

CalDAVDiscovery::Found CalDAVDiscovery::find()
{
    Principal asked = ask(m_server);
    if (asked.principal.isEmpty() && asked.home.isEmpty()) {
        const Principal known = ask(m_server.resolved(QUrl(QStringLiteral("/.well-known/caldav"))));
        asked.principal = known.principal;
        asked.home = known.home;
    }
    if (asked.home.isEmpty() && !asked.principal.isEmpty())
        asked.home = ask(asked.principal).home;
    if (asked.home.isEmpty()) {
        if (asked.itself)
            return {m_server.resolved(QUrl(QStringLiteral(".."))), {*asked.itself}};
        throw CalDAVError(Kind::refused, QStringLiteral("이 주소에서 캘린더를 찾지 못했어요"));
    }
    Found found{asked.home, listsIn(asked.home)};
    if (asked.itself && std::none_of(found.lists.begin(), found.lists.end(), [&](const CalDAVState::List &list) {
            return list.url == asked.itself->url;
        }))
        found.lists.prepend(*asked.itself);
    return found;
}

QList<CalDAVState::List> CalDAVDiscovery::listsIn(const QUrl &home)
{
    const CalDAVConnection::Response response = m_connection.send(propfind(home, "1", {typeProperty, nameProperty, componentsProperty}));
    QList<CalDAVState::List> lists;
    for (const CalDAVXml::Response &member : answer(response).responses) {
        if (const std::optional<CalDAVState::List> list = taskList(member, response.url))
            lists.append(*list);
    }
    std::stable_sort(lists.begin(), lists.end(), [](const CalDAVState::List &a, const CalDAVState::List &b) {
        return a.name.localeAwareCompare(b.name) < 0;
    });
    return lists;
}

CalDAVState::List CalDAVDiscovery::create(const QUrl &home, const QString &name)
{
    QUrl url = home;
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    url = url.resolved(QUrl(QUuid::createUuid().toString(QUuid::WithoutBraces) + u'/'));
    const CalDAVConnection::Response response =
        m_connection.send({"MKCALENDAR", url, CalDAVXml::makeTaskCalendar(name), "application/xml; charset=utf-8"});
    if (response.status != 201)
        throw CalDAVError(Kind::refused, QStringLiteral("목록을 만들지 못했어요: HTTP %1").arg(response.status));
    return {url.toString(QUrl::FullyEncoded), name};
}
