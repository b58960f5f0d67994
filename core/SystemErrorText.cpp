#include "SystemErrorText.h"

#include <QList>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// The errors a todo file, a folder or a sync connection runs into.
const QList<std::pair<int, const char *>> &errnoTexts()
{
    // Built once on first call; entries are matched through strerror's text for each code at run
    // time, so they follow whatever wording the platform gives.
    static const QList<std::pair<int, const char *>> texts{
        {ECONNREFUSED, "연결을 거부당했어요"},
        {ECONNRESET, "상대가 연결을 끊었어요"},
        {ETIMEDOUT, "연결 시간이 초과되었어요"},
        {EHOSTUNREACH, "호스트에 닿을 수 없어요"},
        {ENETUNREACH, "네트워크에 닿을 수 없어요"},
        {EADDRINUSE, "주소가 이미 쓰이고 있어요"},
        {EADDRNOTAVAIL, "이 컴퓨터에 없는 주소예요"},
        {EPIPE, "상대가 연결을 닫았어요"},
        {ENOENT, "그런 파일이나 폴더가 없어요"},
        {EACCES, "권한이 없어요"},
        {EPERM, "허용되지 않은 작업이에요"},
        {EROFS, "읽기 전용 파일 시스템이에요"},
        {ENOSPC, "저장 공간이 부족해요"},
        {EDQUOT, "디스크 할당량을 넘었어요"},
        {EISDIR, "폴더예요"},
        {ENOTDIR, "폴더가 아니에요"},
        {EEXIST, "이미 있어요"},
        {EIO, "입출력 오류가 났어요"},
        {EMFILE, "열린 파일이 너무 많아요"},
        {EFBIG, "파일이 너무 커요"},
        {ENAMETOOLONG, "이름이 너무 길어요"},
        {ELOOP, "심볼릭 링크라서 따라가지 않았어요"},
        {EINTR, "중단되었어요"},
    };
    return texts;
}

// Resolver and TLS phrases that reach the tool's messages.
const QList<std::pair<const char *, const char *>> &phrases()
{
    // Matched as plain substrings, ignoring case.
    static const QList<std::pair<const char *, const char *>> texts{
        {"Name or service not known", "이름을 찾을 수 없어요"},
        {"Temporary failure in name resolution", "이름을 잠시 찾을 수 없어요"},
        {"No address associated with hostname", "호스트 이름에 주소가 없어요"},
        {"certificate verify failed", "인증서를 확인하지 못했어요"},
        {"unsupported protocol", "지원하지 않는 프로토콜이에요"},
        {"wrong version number", "프로토콜 버전이 맞지 않아요"},
        {"no application protocol", "서버가 동기화 프로토콜을 쓰지 않아요"},
        {"tlsv1 alert protocol version", "서버가 TLS 1.3을 받지 않아요"},
    };
    return texts;
}

// Why the todo file's reader gave up (TodoCodingError), by the reader's
// wording: the JSON itself, then the list's shape, then one todo's values.
const QList<std::pair<QRegularExpression, QString>> &decodingTexts()
{
    // Patterns and replacements are UTF-8 literals, and a replacement may refer to captured groups
    // as \1 and \2.
    const auto rule = [](const char *pattern, const char *korean) {
        return std::pair{QRegularExpression(QString::fromUtf8(pattern)), QString::fromUtf8(korean)};
    };
    // Order matters: the empty replacement strips the "as an array" prefix so the next rule can
    // translate the rest, and the "items" rule precedes the generic "for key" rule, which would
    // otherwise match it first.
    static const QList<std::pair<QRegularExpression, QString>> texts{
        rule(R"~(The data is not valid JSON: .*)~", "JSON 문법에 맞지 않아요"),
        rule(R"~(Cannot read JSON: .*)~", "JSON으로 읽을 수 없어요"),
        rule(R"~(Expected an object with "items"; as an array: )~", ""),
        rule(R"~(Expected an array of todos or an object with "items")~", "할 일 목록(배열)이 아니에요"),
        rule(R"~(Expected an array for key "items")~", R"~("items"가 배열이 아니에요)~"),
        rule(R"~(Expected an object for a stored todo)~", "할 일 하나가 객체가 아니에요"),
        rule(R"~(Expected .+ for key "(.+)")~", R"~(할 일의 "\1" 값이 맞는 종류가 아니에요)~"),
        rule(R"~(Missing value for key "(.+)")~", R"~(할 일에 "\1" 값이 없어요)~"),
        rule(R"~(The value of "(.+)" nests deeper than (\d+) levels)~", R"~(할 일의 "\1" 값이 \2단계보다 깊이 중첩돼 있어요)~"),
        rule(R"~(Cannot initialize TodoPriority from invalid String value (.*))~", R"~(알 수 없는 중요도예요: \1)~"),
        rule(R"~(Invalid UUID string: (.*))~", R"~(할 일 ID가 UUID가 아니에요: \1)~"),
        rule(R"~(Unsupported date format)~", "날짜 형식을 읽을 수 없어요"),
        rule(R"~(Unsupported JSON value)~", "읽을 수 없는 JSON 값이 있어요"),
    };
    return texts;
}

} // namespace

namespace SystemErrorText {

QString korean(const QString &message)
{
    QString text = message;
    static const QRegularExpression lockStep(QStringLiteral(R"(Todo file (\S+) failed for (.*?): )"));
    text.replace(lockStep, QStringLiteral("할 일 파일 작업(\\1)이 실패했어요 (\\2): "));
    for (const auto &[code, korean] : errnoTexts())
        text.replace(QString::fromLocal8Bit(std::strerror(code)), QString::fromUtf8(korean));
    for (const auto &[english, korean] : phrases())
        text.replace(QLatin1String(english), QString::fromUtf8(korean), Qt::CaseInsensitive);
    for (const auto &[english, korean] : decodingTexts())
        text.replace(english, korean);
    return text;
}

QString korean(int errnoValue)
{
    // Goes through the whole rewrite, so an errno with no entry keeps strerror's own text.
    return korean(QString::fromLocal8Bit(std::strerror(errnoValue)));
}

} // namespace SystemErrorText
