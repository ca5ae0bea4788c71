#pragma once

class CWinThread;

// Makes the object the calling thread's (AfxGetThread).
void SetCurrentWinThread(CWinThread* thread);
