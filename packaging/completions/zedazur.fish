# fish completion for zedazur: commands, options and their values, and the
# todos of the todo file with their titles.

function __zedazur_todos
    zedazur complete 2>/dev/null
end

set -l commands list today week overdue add done undone rm edit move show path history undo export import serve peer help
set -l priorities low normal high critical 낮음 보통 중요 필수
set -l categories urgent general life today 긴급 기본 생활 오늘
set -l days 오늘 내일 모레 어제 월요일 화요일 수요일 목요일 금요일 토요일 일요일 다음주 +1d +1w

complete -c zedazur -f
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -l help -d 사용법
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -l version -d 버전
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a list -d '열린 할 일'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a today -d '오늘 할 일'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a week -d '이번 주'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a overdue -d '마감이 지난 일'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a add -d '새 할 일'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a done -d 완료
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a undone -d '완료 취소'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a rm -d 삭제
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a edit -d 고치기
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a move -d 옮기기
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a show -d 자세히
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a path -d '할 일 파일 경로'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a history -d '변경 기록'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a undo -d '변경 되돌리기'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a export -d 'iCalendar로 내보내기'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a import -d 'iCalendar에서 가져오기'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a serve -d '동기화 서버'
complete -c zedazur -n "not __fish_seen_subcommand_from $commands" -a peer -d '다른 컴퓨터와 동기화'

complete -c zedazur -n "__fish_seen_subcommand_from done undone rm show move edit" -a '(__zedazur_todos)'
complete -c zedazur -n "__fish_seen_subcommand_from list today week overdue" -l project -x -d 프로젝트
complete -c zedazur -n "__fish_seen_subcommand_from list today week overdue add edit" -l priority -x -a "$priorities" -d 중요도
complete -c zedazur -n "__fish_seen_subcommand_from list" -l all -d '모두'
complete -c zedazur -n "__fish_seen_subcommand_from list" -l done -d '완료한 것만'
complete -c zedazur -n "__fish_seen_subcommand_from add edit" -l date -x -a "$days" -d 날짜
complete -c zedazur -n "__fish_seen_subcommand_from add edit" -l deadline -x -a "$days" -d 마감일
complete -c zedazur -n "__fish_seen_subcommand_from add edit" -l time -x -d 시각
complete -c zedazur -n "__fish_seen_subcommand_from add edit" -l category -x -a "$categories" -d 분류
complete -c zedazur -n "__fish_seen_subcommand_from add edit" -l project -x -d 프로젝트
complete -c zedazur -n "__fish_seen_subcommand_from add edit" -l notes -x -d 메모
complete -c zedazur -n "__fish_seen_subcommand_from add edit" -l pin -d 고정
complete -c zedazur -n "__fish_seen_subcommand_from edit" -l title -x -d 제목
complete -c zedazur -n "__fish_seen_subcommand_from edit" -l unpin -d '고정 풀기'
complete -c zedazur -n "__fish_seen_subcommand_from edit" -l no-date -d '날짜 없애기'
complete -c zedazur -n "__fish_seen_subcommand_from edit" -l no-time -d '시각 없애기'
complete -c zedazur -n "__fish_seen_subcommand_from edit" -l no-project -d '프로젝트 없애기'
complete -c zedazur -n "__fish_seen_subcommand_from edit" -l no-notes -d '메모 없애기'
complete -c zedazur -n "__fish_seen_subcommand_from edit" -l no-deadline -d '마감일 없애기'
complete -c zedazur -n "__fish_seen_subcommand_from show list today week overdue history" -l json -d JSON
complete -c zedazur -n "__fish_seen_subcommand_from export" -l ics -d iCalendar
complete -c zedazur -n "__fish_seen_subcommand_from export import" -F
complete -c zedazur -n "__fish_seen_subcommand_from serve" -l bind -x -d 주소
complete -c zedazur -n "__fish_seen_subcommand_from serve" -l port -x -d 포트
complete -c zedazur -n "__fish_seen_subcommand_from serve" -l pair -d '연결 코드'
complete -c zedazur -n "__fish_seen_subcommand_from peer; and not __fish_seen_subcommand_from pair pull push sync status" -a 'pair pull push sync status'
complete -c zedazur -n "__fish_seen_subcommand_from pull push sync" -l json -d JSON
complete -c zedazur -n "__fish_seen_subcommand_from pair" -l name -x -d '기기 이름'
