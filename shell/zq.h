#pragma once

#include <QString>
#include <cstdint>

// The controllers' library functions under the names every caller uses. They are
// bound by name from the library's shared object at start-up; until a library is
// bound (or when it cannot be loaded) each call fails: the open gives 0, commands 0.
namespace shell {

// Binds the 26 functions from the shared object at `path` (default: libbrellix.so
// in the program's folder). False when the object or one of its functions is missing;
// the functions not found keep failing.
bool bindZq(const QString& path = QString());
void releaseZq();
bool zqBound();

} // namespace shell

int32_t ZqOpenCommPort(const char* lpszPortNum, int32_t dwBaudRate);
void ZqCloseCommPort();
int32_t ZqSetNetPWD(const char* pPWD);
int32_t ZqAutoBIG5ToGB(const char* pSource, char* pTarget);
int32_t ZqSetAutoBIG5ToGB(int32_t nAuto);
int32_t ZqOpenDoor(const char* DevNo, int32_t CtrNo);
int32_t ZqClearAlarm(const char* DevNo);
int32_t ZqDevReset(const char* DevNo);
int32_t ZqReadDevAbout(const char* DevNo, char* pAout);
int32_t ZqReadTime(const char* DevNo, char* pTime);
int32_t ZqWriteTime(const char* DevNo, const char* pTime);
int32_t ZqWriteSetting(const char* DevNo, int32_t SetType, const char* pSetting);
int32_t ZqReadSetting(const char* DevNo, int32_t SetType, char* pSetting);
int32_t ZqSetShowTitle(const char* DevNo, const char* pInfo);
int32_t ZqSetShowMessage(const char* DevNo, const char* pMsg, const char* pCtr, int32_t CardSN, int32_t Index);
int32_t ZqAddList(const char* DevNo, int32_t CardSN, const char* pName, const char* pNo, const char* pPIN,
    const char* pLimitTime, int32_t Door1App, int32_t Door2App, int32_t Door3App, int32_t Door4App);
int32_t ZqDelList(const char* DevNo, int32_t CardSN);
int32_t ZqClearList(const char* DevNo);
int32_t ZqReadCardSN(const char* DevNo, int32_t* pCardSN);
int32_t ZqStopOpCard(const char* DevNo);
int32_t ZqReadState(const char* DevNo, int32_t* pState);
int32_t ZqReadAllRecord(const char* DevNo, int32_t RecordType, int32_t* pRecordCount);
int32_t ZqReadRecord(char* pRecord);
int32_t ZqReadRecordMark(int32_t* pStore, int32_t* pFirstSerial);
int32_t ZqHoldRecords();
int32_t ZqKeepRecords(const char* DevNo, int32_t Store, int32_t Serial);
