SELECT * FROM (
select codigo "Romaneio", nome "Nome" from romaneio
)
/* Clausula WHERE */
WHERE Upper("Nome") LIKE '%O''B%' 
/* Clausula ORDER BY */
ORDER BY "Nome"
