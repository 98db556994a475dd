/* SPDX-License-Identifier: ISC */
/*
 * The checks of teskns_strncmp that every image runs (cases.c): the
 * routine's own, as its cases and model are; a second routine brings a
 * file of its own, called from kmain.
 */
#ifndef CASES_H
#define CASES_H

void check_table(void);
void check_short_pairs(void);
void check_reports(void);
void check_paged(void);

#endif /* !CASES_H */
