#pragma once
// Searching, paging and selecting. Every operation runs on the GUI thread except the two
// worker bodies; their outcome is in SearchState and in the main window's controls.

namespace app {

void StartSearch();     // click on searchButton; start-up with a configured keyword
void NextPage();        // click on nextPageButton
void PreviousPage();    // click on prevPageButton
void RunFirstSearch();  // body of the worker StartSearch starts
void RunPageFetch();    // body of the worker NextPage and PreviousPage start
void ListResults();     // text-changed event of resultsBuffer
void SelectResult();    // selection event of resultList; the actions call it too

}  // namespace app
