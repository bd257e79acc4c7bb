/* The client link library Tavrix ("Tavrix.Dll"): links to the link server for
   one port and one service. Open codes: 0 open, 3/4 a queue could not be built
   or opened, 5 phLink or puMsg missing, 6 service 16 or above, 7 the message
   could not be registered, 8 no server, 9 refused by the server, 10 no link
   object. hWnd 0 is allowed: the link works, the caller polls Tavrix_Read. */
#ifndef TAVRIX_H
#define TAVRIX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVRIX_API __attribute__((visibility("default")))

enum { TVXNOTIFY_CONNECT = 1, TVXNOTIFY_DISCONNECT = 2, TVXNOTIFY_DATA = 3, TVXNOTIFY_BADDATA = 4 };

TAVRIX_API int32_t Tavrix_Open(uint32_t* phLink, uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t hWnd,
                               uint32_t lParam);
TAVRIX_API int32_t Tavrix_OpenEx(uint32_t* phLink, uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t hWnd,
                                 uint32_t lParam, int32_t bConnect);
TAVRIX_API int32_t Tavrix_OpenEx2(uint32_t* phLink, uint32_t* puMsg, uint32_t uiCom, uint32_t uiService, uint32_t hWnd,
                                  uint32_t lParam, int32_t bConnect, const char* pszParam, int32_t iParam);
TAVRIX_API int32_t Tavrix_Close(uint32_t hLink);
TAVRIX_API int32_t Tavrix_Read(uint32_t hLink, uint8_t* pBuffer, uint32_t uiSize);
TAVRIX_API int32_t Tavrix_Write(uint32_t hLink, const uint8_t* pData, uint32_t uiLength);

typedef int32_t (*PFN_Tavrix_Open)(uint32_t*, uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t);
typedef int32_t (*PFN_Tavrix_OpenEx)(uint32_t*, uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t);
typedef int32_t (*PFN_Tavrix_OpenEx2)(uint32_t*, uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t,
                                      const char*, int32_t);
typedef int32_t (*PFN_Tavrix_Close)(uint32_t);
typedef int32_t (*PFN_Tavrix_Read)(uint32_t, uint8_t*, uint32_t);
typedef int32_t (*PFN_Tavrix_Write)(uint32_t, const uint8_t*, uint32_t);

#ifdef __cplusplus
}
#endif

#endif
