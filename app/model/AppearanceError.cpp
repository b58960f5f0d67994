#include "model/AppearanceError.h"

AppearanceError::AppearanceError(Kind kind) : std::runtime_error(description(kind).toStdString()), m_kind(kind) {}

QString AppearanceError::description(Kind kind)
{
    switch (kind) {
    case Kind::unsupportedImage:
        return QStringLiteral("이 이미지 파일을 읽을 수 없어요. PNG, JPG 또는 HEIC 파일을 선택해 주세요.");
    case Kind::foregroundNotFound:
        return QStringLiteral("이미지에서 배경과 분리할 캐릭터를 찾지 못했어요. 다른 이미지를 선택하거나 배경 자동 제거를 꺼 주세요.");
    case Kind::backgroundRemovalFailed:
        return QStringLiteral("이미지 배경을 제거하지 못했어요. 다른 이미지를 선택하거나 배경 자동 제거를 꺼 주세요.");
    }
    return {};
}
