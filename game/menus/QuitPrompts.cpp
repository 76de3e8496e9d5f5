/*
 * Shows the two leave questions as alerts and acts on the answer. The wording comes from tables
 * held here, picked by the text manager's language at the moment of asking. The alert returns at
 * once with a callback, so quitting or leaving happens later, when the player presses the second
 * button.
 */
#include "menus/QuitPrompts.h"

#include "menus/TextManager.h"

#include "core/GameShell.h"

#include "os.h"

#include <string>
#include <utility>

namespace {

// English, French, German, Spanish, Italian, Japanese, Portuguese, Chinese, Korean.
using Texts = const char* const[9];

// Each table keeps the language order given above, as text() indexes them all the same way.
Texts kQuitTitle = {"Quit", "Quitter", "Beenden", "Salir", "Esci", "終了", "Sair", "退出", "종료"};
Texts kQuitMessage = {"Quit the game?",         "Quitter le jeu ?",  "Spiel beenden?",
                      "¿Salir del juego?",      "Uscire dal gioco?", "ゲームを終了しますか？",
                      "Sair do jogo?",          "退出游戏？",        "게임을 종료하시겠습니까?"};
Texts kLeaveTitle = {"Leave race",     "Quitter la course", "Rennen verlassen", "Abandonar carrera", "Abbandona gara",
                     "レースを離れる", "Sair da corrida",   "离开比赛",         "레이스 나가기"};
Texts kLeaveMessage = {"Leave the race and go back to the menus?",
                       "Quitter la course et revenir aux menus ?",
                       "Das Rennen verlassen und zu den Menüs zurückkehren?",
                       "¿Abandonar la carrera y volver a los menús?",
                       "Abbandonare la gara e tornare ai menu?",
                       "レースを離れてメニューに戻りますか？",
                       "Sair da corrida e voltar aos menus?",
                       "离开比赛并返回菜单？",
                       "레이스를 나가고 메뉴로 돌아가시겠습니까?"};
Texts kLeave = {"Leave", "Quitter", "Verlassen", "Abandonar", "Abbandona", "離れる", "Sair", "离开", "나가기"};
Texts kCancel = {"Cancel", "Annuler", "Abbrechen", "Cancelar", "Annulla", "キャンセル", "Cancelar", "取消", "취소"};

// Languages count from 1, so 3 reads entry 2, German. Without a text manager, or with an index
// outside 1 to 9, the English entry is used.
const char* text(Texts& table) {
    const TextManager* texts = TextManager::GetInstance();
    const int32_t language = texts ? texts->GetLanguageIndex() : 1;
    return table[language >= 1 && language <= 9 ? language - 1 : 0];
}

} // namespace

void AskToQuitGame() {
    zorvik::os::Log::writef(1, "menus: asking whether to quit the game");
    GetGameShell().ShowAlertWithButtons(text(kQuitTitle), text(kQuitMessage), text(kCancel), {text(kQuitTitle)},
                                        [](int, int button) {
                                            // Button 0 is cancel and 1 the only entry of the list;
                                            // other answers leave the game running.
                                            if (button != 1) return;
                                            zorvik::os::Log::writef(1, "menus: the player quits the game");
                                            GetGameShell().RequestQuit();
                                        });
}

void AskToLeaveRace(std::function<void()> leave) {
    // The callback owns `leave` by move, because the answer comes after this function has
    // returned.
    GetGameShell().ShowAlertWithButtons(text(kLeaveTitle), text(kLeaveMessage), text(kCancel), {text(kLeave)},
                                        [leave = std::move(leave)](int, int button) {
                                            // An empty `leave` is allowed and simply closes the
                                            // question.
                                            if (button == 1 && leave) leave();
                                        });
}
