// Resource and command numbers shared by kirelo.rc and the code.
#pragma once

#define IDM_MAINMENU 101

// WM_COMMAND numbers (menu items, host-function requests, window requests).
#define CMD_EXIT 40001
#define CMD_BGM_ON 40010
#define CMD_BGM_OFF 40011
#define CMD_VOICE_ON 40020
#define CMD_VOICE_1 40021
#define CMD_VOICE_2 40022
#define CMD_WINDOWED 40030
#define CMD_FULLSCREEN 40031
#define CMD_COLOUR_DEPTH 40032
#define CMD_LOAD_FIRST 40100
#define CMD_LOAD_LAST 40149
#define CMD_SAVE_FIRST 40200
#define CMD_SAVE_LAST 40249
#define CMD_TITLE 40300
#define CMD_ABOUT 40400
#define CMD_LOAD_AUTO_FILE_FIRST 40500
#define CMD_LOAD_AUTO_FILE_LAST 40519
#define CMD_LOAD_AUTO_POS_FIRST 40550
#define CMD_LOAD_AUTO_POS_LAST 40569
#define CMD_UNUSED_1 40600
#define CMD_UNUSED_2 40601
#define CMD_ENTER_NAMES 40700
#define CMD_MOVIE_PLAY 59000
#define CMD_MOVIE_STOP 59001
#define MOVIE_EVENT_LPARAM 59002

// Controls of the name-entry dialog "KIRELO_DIALOG".
#define IDC_SURNAME 50101
#define IDC_GIVEN_NAME 50102
#define IDC_NICKNAME 50103
#define IDC_NAME_OK 50200
#define IDC_NAME_CANCEL 50201
